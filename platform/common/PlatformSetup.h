// What the desktop and headless platforms set up and tear down alike: the asset search path,
// the writable folder, and the engine services that hold devices or threads at quit.
#pragma once

#include <string>
#include <vector>

namespace plat {

// TILECRAFTER_ASSETS when set and not empty, else the build's asset folder.
std::string defaultAssetDir();

// Sets the search path to `assetDirs` (empty entries skipped, duplicates once), and the
// writable folder, creating it; the stored settings are written to the old folder and read
// afresh from the new one.
void installFolders(const std::vector<std::string>& assetDirs, const std::string& writableDir);

// A new private folder under $TMPDIR (or /tmp), named `prefix` + random letters; empty when
// none could be made.
std::string makeTemporaryFolder(const std::string& prefix);

// Writes and drops the stored settings, cancels pending HTTP requests, closes the audio
// device and drops cached textures and frames, so nothing outlives the platform that made it.
void endEngineServices();

}  // namespace plat
