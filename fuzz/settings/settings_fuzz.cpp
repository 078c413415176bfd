// libFuzzer target for the stored-settings reader: any bytes must parse without a crash, and
// whatever the reader accepts must come back unchanged through a write and a second read.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/asset/UserDefault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = eng::UserDefault::parse(text);
    bool damaged = true;
    auto second = eng::UserDefault::parse(eng::UserDefault::serialize(first), &damaged);
    if (damaged || second != first) std::abort();
    return 0;
}
