// SceneAnalyzer: the look chooser's rules and the measurements feeding them.
#include "render/SceneAnalyzer.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

}  // namespace
}  // namespace quorvel
