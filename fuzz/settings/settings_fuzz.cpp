// libFuzzer target for the stored-settings reader: any bytes must parse without a crash, and
// whatever the reader accepts must come back unchanged through a write and a second read.
// Build: clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -I. \
//   fuzz/settings/settings_fuzz.cpp engine/asset/UserDefault.cpp engine/asset/FileUtils.cpp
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
