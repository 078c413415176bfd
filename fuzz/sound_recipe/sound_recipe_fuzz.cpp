// libFuzzer target for the sound recipe reader of the content tools: any text must either be
// refused with a recipe error naming its line or give a recipe the synthesiser can render
// safely (a sample rate in range, a bounded length, every note on a known instrument and
// inside the sound).
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/common/FuzzSupport.h"
#include "tools/sound/Recipe.h"

using tcfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tc::sound::Recipe recipe;
    try {
        recipe = tc::sound::parseRecipe(text, "fuzz.recipe");
    } catch (const tc::sound::RecipeError& error) {
        check(std::string_view(error.what()).rfind("fuzz.recipe:", 0) == 0,
              "a refusal names the recipe");
        return 0;
    }
    check(recipe.rate >= 8000 && recipe.rate <= 96000, "sample rate in range");
    check(recipe.channels() == 1 || recipe.channels() == 2, "mono or stereo");
    const std::int64_t frames = recipe.frames();
    // Ten seconds for effects and two minutes for music, with a frame's rounding.
    check(frames > 0 && frames <= std::int64_t(recipe.rate) * 121, "length bounded");
    check(!recipe.notes.empty(), "a recipe makes a sound");
    for (const auto& note : recipe.notes) {
        check(note.voice >= 0 && std::size_t(note.voice) < recipe.voices.size(),
              "note on a known instrument");
        check(std::isfinite(note.startFrame) && note.startFrame >= 0 &&
                  note.startFrame < double(frames),
              "note starts inside the sound");
        check(std::isfinite(note.heldSeconds) && note.heldSeconds >= 0, "note held a while");
        check(std::isfinite(note.freq) && note.freq > 0, "note has a pitch");
    }
    return 0;
}
