// Stand-in for libFuzzer's main when the compiler has no fuzzing runtime (gcc): feeds every
// corpus file given on the command line to the target, then a fixed number of inputs made
// by mutating those files (or random bytes when there are none) with a seeded generator, so
// the same run is repeatable in the test suite. With clang the real libFuzzer is used instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::uint64_t nextRandom(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One of a few mutations that real fuzzers find productive: flip, overwrite, insert,
// erase, truncate, duplicate a slice.
void mutate(std::vector<std::uint8_t>& input, std::uint64_t& state) {
    int rounds = 1 + static_cast<int>(nextRandom(state) % 4);
    for (int r = 0; r < rounds; ++r) {
        std::size_t n = input.size();
        std::size_t at = n ? nextRandom(state) % n : 0;
        switch (nextRandom(state) % 6) {
            case 0:
                if (n) input[at] ^= static_cast<std::uint8_t>(1u << (nextRandom(state) % 8));
                break;
            case 1:
                if (n) input[at] = static_cast<std::uint8_t>(nextRandom(state));
                break;
            case 2:
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<std::uint8_t>(nextRandom(state)));
                break;
            case 3:
                if (n) input.erase(input.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 4:
                input.resize(at);
                break;
            default:
                if (n && n < 65536) {
                    std::size_t len = 1 + nextRandom(state) % (n - at);
                    std::vector<std::uint8_t> slice(
                        input.begin() + static_cast<std::ptrdiff_t>(at),
                        input.begin() + static_cast<std::ptrdiff_t>(at + len));
                    input.insert(input.end(), slice.begin(), slice.end());
                }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    long iterations = 20000;
    std::vector<std::vector<std::uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) {
            iterations = std::strtol(arg.c_str() + 6, nullptr, 10);
            continue;
        }
        std::filesystem::path path(arg);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) corpus.push_back(readFile(entry.path()));
        } else if (std::filesystem::exists(path)) {
            corpus.push_back(readFile(path));
        }
    }
    for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());

    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (long i = 0; i < iterations; ++i) {
        std::vector<std::uint8_t> input;
        if (!corpus.empty()) {
            input = corpus[nextRandom(state) % corpus.size()];
        } else {
            input.resize(nextRandom(state) % 512);
            for (auto& b : input) b = static_cast<std::uint8_t>(nextRandom(state));
        }
        mutate(input, state);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("fuzz replay: %zu corpus inputs, %ld mutated inputs, no crash\n", corpus.size(),
                iterations);
    return 0;
}
