// Warnings the program prints once per subject (a missing asset, a save that failed, a
// sound that will not load), so a fault repeated every frame is one line on stderr, not a
// flood. Thread-safe; tests forget what was said between cases with `forgetAll`.
#pragma once

#include <string>

namespace tc::said {

// True the first time `subject` is given for `topic` in this process (or since forgetAll).
bool firstTime(const char* topic, const std::string& subject);

void forgetAll();

}  // namespace tc::said
