#pragma once
// How the shell shows an alert: injected, so tests record alerts and answer them.
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

struct AlertRequest {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;  // the first is the default
    bool operator==(const AlertRequest&) const = default;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert and later calls `chosen` once with the index of the button pressed.
    virtual void present(const AlertRequest& request, std::function<void(int chosen)> chosen) = 0;
};

}  // namespace quorvel
