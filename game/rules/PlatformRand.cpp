#include "game/rules/PlatformRand.h"

#include <cstdlib>

namespace tc::rules {

void CLibraryRand::seedWith(unsigned seed) {
    std::srand(seed);
}

int CLibraryRand::next() {
    return std::rand();
}

// glibc keeps 31 words, fills them with a Lehmer sequence from the seed and then throws the
// first 310 outputs away; each output is the sum of the words 31 and 3 places back.
void PlatformRand::seedWith(unsigned seed) {
    std::array<std::int32_t, 344> r{};
    r[0] = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
    for (int i = 1; i < 31; ++i) {
        const std::int64_t word = (16807LL * r[i - 1]) % 2147483647;
        r[i] = static_cast<std::int32_t>(word < 0 ? word + 2147483647 : word);
    }
    for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
    for (int i = 34; i < 344; ++i)
        r[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(r[i - 31]) +
                                         static_cast<std::uint32_t>(r[i - 3]));
    for (int i = 0; i < 34; ++i) ring_[i] = r[310 + i];
    front_ = 0;
}

int PlatformRand::next() {
    // ring_[front_] is the value 34 places back; the new one needs 31 and 3 places back.
    const std::int32_t back31 = ring_[(front_ + 3) % 34];
    const std::int32_t back3 = ring_[(front_ + 31) % 34];
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(back31) +
                                                 static_cast<std::uint32_t>(back3));
    ring_[front_] = value;
    front_ = (front_ + 1) % 34;
    return static_cast<int>(static_cast<std::uint32_t>(value) >> 1);
}

}  // namespace tc::rules
