// The checker reports faults as lines of text; the stage tests look for one by a part of
// its wording and print the whole list when it is not there.
#pragma once

#include <string>
#include <vector>

namespace stagetest {

inline bool hasFault(const std::vector<std::string>& faults, const std::string& part) {
    for (const auto& f : faults)
        if (f.find(part) != std::string::npos) return true;
    return false;
}

inline std::string join(const std::vector<std::string>& faults) {
    std::string out;
    for (const auto& f : faults) out += f + "\n";
    return out;
}

}  // namespace stagetest
