// Random numbers for the puzzle rules.
//
// The game draws the match levels from the C library's rand(), and the seeded start turns of
// spin and fusion from glibc's sequence whatever the C library (the browser's differs); the
// stage tools must replay exactly those draws, on many threads at once. So every rule that
// draws takes a RandomSource:
//   - CLibraryRand: std::srand / std::rand themselves (the game's match levels; shares the
//     process-wide state).
//   - PlatformRand: glibc's additive feedback generator reproduced as a value, the same
//     sequence as rand() after srand(seed) on glibc, with no shared state (the start turns,
//     the tools and the tests).
#pragma once

#include <array>
#include <cstdint>

namespace tc::rules {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seedWith(unsigned seed) = 0;
    virtual int next() = 0;  // 0..RAND_MAX (2147483647 on this platform)
};

class CLibraryRand final : public RandomSource {
public:
    void seedWith(unsigned seed) override;
    int next() override;
};

class PlatformRand final : public RandomSource {
public:
    explicit PlatformRand(unsigned seed = 1) { seedWith(seed); }
    void seedWith(unsigned seed) override;
    int next() override;  // the same sequence as rand() after srand(seed)

private:
    std::array<std::int32_t, 34> ring_{};
    int front_ = 0;
};

}  // namespace tc::rules
