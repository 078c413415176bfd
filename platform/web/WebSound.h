// The page's sound: music through the browser's own decoder and player, and SDL's mixer
// (the sound effects) asleep while it has nothing to play (platform/web/sound.js).
#pragma once

namespace plat {

// Makes the page's player the audio engine's host, for as long as the page lives.
void useWebSound();

}  // namespace plat
