// What the desktop and headless platforms set up and tear down alike: the asset search path,
// the writable folder, and the engine services that hold devices or threads at quit.
#pragma once

#include <string>
#include <vector>

namespace eng {

// TILECRAFTER_ASSETS when set and not empty, else the build's asset folder.
std::string defaultAssetDir();

// Sets the search path to `assetDirs` (empty entries skipped, duplicates once), and the
// writable folder, creating it; the stored settings are reread from the new folder.
void installFolders(const std::vector<std::string>& assetDirs, const std::string& writableDir);

// A new private folder under $TMPDIR (or /tmp), named `prefix` + random letters; empty when
// none could be made.
std::string makeTemporaryFolder(const std::string& prefix);

// Cancels pending HTTP requests, closes the audio device and drops cached textures and
// frames, so nothing outlives the platform that made it. `flushSettings` writes the stored
// settings first (a player's quit); tests drop them unwritten.
void endEngineServices(bool flushSettings);

}  // namespace eng
