#pragma once
// The histogram of one image: per channel a list of single-precision bin counts (normally
// 128) and the largest bin. Histograms are never compared: every assignment is news.
#include <vector>

namespace quorvel {

struct Histogram {
    std::vector<float> red;
    std::vector<float> green;
    std::vector<float> blue;
    std::vector<float> luma;
    float peak = 0.0f;

    // The two clipping-warning switches.
    struct Clipping {
        bool shadows = false;
        bool highlights = false;
        bool operator==(const Clipping&) const = default;
    };
};

}  // namespace quorvel
