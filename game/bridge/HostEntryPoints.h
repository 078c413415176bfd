// What the host calls into the game: plain, number, text and byte-array codes, achievement
// confirmations, text lookups and the five getters. Every host (JNI bridge, desktop,
// recorder) calls these plain functions; they may be called from the host's own thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tc::host_entry {

// Records the calling thread as the engine's main thread; the app calls it at launch, and
// what the host sent before runs there and then. From then on, calls that must run there and
// arrive on another thread wait for the next frame. Every entry point may be called from any
// thread at any time, before the launch as after.
void attachEngineThread();
bool isOnEngineThread();

// Calls waiting for the engine's thread are bounded: past kMaxQueuedCalls calls or
// kMaxQueuedBytes of their texts the oldest are dropped, and the first drop is told once to
// the notice given here (the host's log; the game writes none).
inline constexpr std::size_t kMaxQueuedCalls = 1024;
inline constexpr std::size_t kMaxQueuedBytes = 1024 * 1024;
void setDroppedCallsNotice(std::function<void(const std::string&)> notice);
std::size_t droppedCalls();
// Forgets what waits (tests between cases, with the engine's own queue).
void discardQueuedWork();

// Texts beyond these are cut (fields) or refused (lookup keys); the cloud text has its own
// limit (PlayerInfo::kMaxCloudTextBytes).
inline constexpr std::size_t kMaxFieldTextBytes = 255;
inline constexpr std::size_t kMaxKeyBytes = 255;

// 2, 5, 23: a match won; 4: a match lost (both only while a match is on); 7: ready for
// start; 10 / 11: signed in / out; 58: the main menu should re-enable its touches.
void receive(int code);
// 9: opponent's rounds cleared; 26 / 27: opponent's win / lose count.
void receiveDataII(int code, int value);
// 18: an invitation from the named player (the dialog follows on the engine's thread); 24:
// opponent name; 25: opponent country; 52: own country; 53: device language;
// 56: cloud text; 57: version. The text is UTF-8, copied before the call returns, and cut
// to its field at a character boundary.
void receiveChar(int code, const char* text);
// The opponent's board snapshot: the first 4 bytes; shorter arrays are ignored.
void receiveDataByteArray(int code, const unsigned char* data, std::size_t length);
// A match starts (the opponent's data has arrived). The screen work is queued to the
// engine's thread, whichever thread calls.
void gameStart();
// Codes outside the achievements change nothing.
void callbackAchievement(int code);
// The localized text for `key`, or an empty text when the loaded table has none.
std::string getStr(const char* key);

int getMapLevel();
int getMode();
int getWinCount();
int getLoseCount();
int getNetworkVersion();

}  // namespace tc::host_entry
