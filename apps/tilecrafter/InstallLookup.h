// Where the program's content is: beside an installed program (share/tilecrafter next to its
// bin/), else the build's folder; and whether a folder holds what the game cannot start
// without, so a wrong --assets stops with a reason instead of a black window.
#pragma once

#include <string>
#include <vector>

namespace app {

struct ProgramOptions;

// The folder `<program's folder>/../share/tilecrafter` when it holds content, else empty.
// The program's own path comes from /proc/self/exe, so a moved or unpacked install works.
std::string installedAssetDir();

// The content folder of the build this program was made in.
std::string buildAssetDir();

// --assets, else TILECRAFTER_ASSETS, else the content of an installed program, else the
// build's. Whatever is chosen is what both platforms and the engine's file lookup see.
std::string chooseAssetDir(const ProgramOptions& options);

// The entries of `dir` that the game needs and that are missing or unreadable ("pack.plist",
// "txt/en.txt", "level/" ...); empty when the folder is complete. For the engine showcase
// (`showcase`) only the folder itself must be there. What missingAssets reports, alone, for a
// folder that is not there at all.
extern const char* const kWholeFolder;
std::vector<std::string> missingAssets(const std::string& dir, bool showcase);

}  // namespace app
