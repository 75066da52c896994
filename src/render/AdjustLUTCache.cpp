// AdjustLUT: the process-wide cache of built cubes.
#include "render/AdjustLUT.hpp"

#include "platform/concurrency/LruCache.hpp"

namespace quorvel::AdjustLUT {
namespace {

// Twelve cubes of 574,992 bytes each: about 6.9 MB.
constexpr std::size_t kCachedCubes = 12;

using CubeCache = LruCache<LookAdjustments::CubeKey, std::shared_ptr<const imaging::ColorCube>>;

CubeCache& cache() {
    static CubeCache shared(kCachedCubes);
    return shared;
}

}  // namespace

std::shared_ptr<const imaging::ColorCube> cubeData(const LookAdjustments::CubeKey& key) {
    if (auto hit = cache().find(key)) return *hit;
    // Built without the lock, so hits on other keys never wait; when another caller stored
    // this key meanwhile, its cube is kept and this build is dropped.
    auto built = std::make_shared<const imaging::ColorCube>(buildCube(key));
    return cache().insertIfAbsent(key, std::move(built));
}

void purgeCache() { cache().clear(); }

}  // namespace quorvel::AdjustLUT
