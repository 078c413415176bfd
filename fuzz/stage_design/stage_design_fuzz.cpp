// libFuzzer target for the stage designer's inputs read by the stage tools. The input holds
// the three files one after another, split at zero bytes: "seed.txt", "curves.txt",
// "pictures.txt". Any text must be refused with an error naming its file, or give curves
// whose parameters stay inside what the generator can build and pictures inside their own
// size.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/common/FuzzSupport.h"
#include "tools/stages/lib/DesignInputs.h"

using tcfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tcfuzz::ScratchFolder& scratch = tcfuzz::ScratchFolder::instance();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"seed.txt", "curves.txt", "pictures.txt"}) {
        std::size_t cut = rest.find('\0');
        std::string_view part = rest.substr(0, cut);
        scratch.put(name, {reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }

    std::string folder = scratch.path();
    folder.pop_back();
    tc::stagetools::DesignInputs inputs;
    try {
        inputs = tc::stagetools::readDesignInputs(folder);
    } catch (const std::runtime_error& error) {
        check(std::string_view(error.what()).rfind(folder + "/", 0) == 0,
              "a refusal names the file");
        return 0;
    }

    for (const auto& curve : inputs.curves) {
        check(!curve.points.empty() && curve.points.front().stage == 1, "curve starts at stage 1");
        check(curve.block >= 1, "blocks hold a stage at least");
        for (std::size_t i = 1; i < curve.points.size(); ++i)
            check(curve.points[i].stage > curve.points[i - 1].stage, "curve stages rise");
        for (int stage = 1; stage <= 1000; ++stage) {
            tc::stagetools::StageParams p = tc::stagetools::paramsFor(curve, stage);
            check(p.pieces >= 2 && p.pieces <= 11, "piece count the board can hold");
            check(p.smallest >= 2 && p.smallest <= p.largest && p.largest <= 8,
                  "piece sizes in range");
            check(p.positionInBlock >= 0 && p.positionInBlock < p.block, "stage inside its block");
        }
    }
    for (const auto& picture : inputs.pictures) {
        check(!picture.name.empty() && picture.height > 0, "a picture has a name and rows");
        for (const auto& cell : picture.cells)
            check(cell.x >= 0 && cell.x < picture.width && cell.y >= 0 && cell.y < picture.height,
                  "picture cells inside the picture");
    }
    return 0;
}
