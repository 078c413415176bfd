/*
 * Remembers topic and subject pairs in one process-wide set behind a mutex.
 */
#include "core/SaidOnce.h"

#include <mutex>
#include <set>
#include <utility>

namespace tc::said {

namespace {
struct Said {
    std::mutex lock;
    std::set<std::pair<std::string, std::string>> subjects;
};
Said& said() {
    static Said instance;
    return instance;
}
}  // namespace

bool firstTime(const char* topic, const std::string& subject) {
    Said& s = said();
    std::lock_guard<std::mutex> guard(s.lock);
    // emplace reports true only when the pair was not yet there; a null topic counts as an empty
    // one.
    return s.subjects.emplace(topic ? topic : "", subject).second;
}

void forgetAll() {
    Said& s = said();
    std::lock_guard<std::mutex> guard(s.lock);
    s.subjects.clear();
}

}  // namespace tc::said
