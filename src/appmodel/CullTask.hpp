#pragma once
// The running AI Cull as the model holds it (AppModel::cullTask). Cancelling only asks: the
// run looks at its token, ends as cancelled and then clears the model's task itself. Copies
// refer to the same task.
#include <stop_token>

namespace quorvel {

class CullTask {
public:
    void cancel() { source_.request_stop(); }
    bool isCancelled() const { return source_.stop_requested(); }
    std::stop_token token() const { return source_.get_token(); }
    bool operator==(const CullTask&) const = default;

private:
    std::stop_source source_;
};

}  // namespace quorvel
