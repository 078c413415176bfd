// The C library's rand()/srand() of this platform (glibc's additive feedback generator),
// reproduced so the tools can replay the game's seeded piece turns and match levels on many
// threads at once without sharing the library's global state.
#pragma once

#include <array>
#include <cstdint>

namespace tc::stagetools {

class PlatformRand {
public:
    explicit PlatformRand(unsigned seed = 1) { seedWith(seed); }
    void seedWith(unsigned seed);
    int next();  // 0..2147483647, the same sequence as rand() after srand(seed)

private:
    std::array<std::int32_t, 34> ring_{};
    int front_ = 0;
};

}  // namespace tc::stagetools
