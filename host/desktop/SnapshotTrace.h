// For the benchmark that times a snapshot from one desktop program to the other (direct
// or through the match service): with TILECRAFTER_SNAPSHOT_TRACE set, every snapshot the
// game hands to its link and every one the link hands to the game is written on stderr,
// with its four bytes and the monotonic clock, which every process of the machine shares.
// Nothing is written without it; the player never sees it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace host {

inline bool snapshotTraceOn() {
    static const bool on = [] {
        const char* v = std::getenv("TILECRAFTER_SNAPSHOT_TRACE");
        return v && *v;
    }();
    return on;
}

// `what` is "sent" (the game gave it to the link) or "received" (the link gave it to the game).
inline void traceSnapshot(const char* what, const unsigned char* bytes) {
    if (!snapshotTraceOn()) return;
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    std::fprintf(stderr, "tilecrafter: snapshot %s %02x%02x%02x%02x at %lld.%09ld\n", what,
                 bytes[0], bytes[1], bytes[2], bytes[3], static_cast<long long>(t.tv_sec),
                 t.tv_nsec);
}

}  // namespace host
