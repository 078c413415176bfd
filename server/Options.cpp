/*
 * Turns the command line into a ServerOptions and supplies the usage text. Arguments are read from
 * left to right: the help flags stand alone, while the other options take the argument after them
 * as their value. Numbers go through one strict parser with a range for each option. The first
 * fault ends the parse with a message in error, and what earlier options wrote to out stays there.
 */
#include "server/Options.h"

#include <cerrno>
#include <cstdlib>

namespace matchd {

namespace {

// Refuses the text unless all of it is one decimal number from low to high; out is left untouched
// on failure.
bool parseWhole(const std::string& text, long low, long high, long& out) {
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // The end check catches trailing text: "80x" stops at 'x'. It catches "abc" too, where nothing
    // is read and end stays at 'a'.
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

bool parseServerOptions(int argc, const char* const* argv, ServerOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        // The last argument has nothing after it, so a known option is reported as lacking its
        // value and another name as unknown. An unknown option with something after it reaches the
        // final else instead.
        if (i + 1 >= argc) {
            error = arg == "--listen" || arg == "--ws-listen" || arg == "--redis" ||
                            arg == "--max-per-address" || arg == "--max-clients" ||
                            arg == "--message-rate" || arg == "--io-threads"
                        ? arg + " needs a value"
                        : "unknown option \"" + arg + "\"";
            return false;
        }
        // Stepping i here keeps the value from being read as the next option.
        std::string v = argv[++i];
        long n = 0;
        if (arg == "--listen" || arg == "--ws-listen") {
            if (!parseWhole(v, 0, 65535, n)) {
                error = arg + " wants a port from 0 to 65535, not \"" + v + "\"";
                return false;
            }
            (arg == "--listen" ? out.enetPort : out.wsPort) = int(n);
        } else if (arg == "--redis") {
            // The last colon divides host from port, so "::1:6379" gives host "::1" and port 6379.
            // A colon at position 0 would mean an empty host.
            std::size_t colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0 ||
                !parseWhole(v.substr(colon + 1), 1, 65535, n)) {
                error = "--redis wants HOST:PORT, not \"" + v + "\"";
                return false;
            }
            out.redisHost = v.substr(0, colon);
            out.redisPort = int(n);
        } else if (arg == "--max-per-address") {
            if (!parseWhole(v, 1, 1000000, n)) {
                error = "--max-per-address wants a whole number from 1, not \"" + v + "\"";
                return false;
            }
            // The address limits are only raised, and from the client limits as they stand at this
            // point: after "--message-rate 10", a value of 100 asks for a rate of at least 1000
            // and a burst of at least 2000.
            out.limits.connectionsPerAddress = int(n);
            // As many connections from one address may send as many messages.
            out.limits.addressRate = std::max(out.limits.addressRate, n * out.limits.clientRate);
            out.limits.addressBurst = std::max(out.limits.addressBurst, n * out.limits.clientBurst);
        } else if (arg == "--max-clients") {
            if (!parseWhole(v, 1, 1000000, n)) {
                error = "--max-clients wants a whole number from 1, not \"" + v + "\"";
                return false;
            }
            out.limits.maxClients = std::size_t(n);
        } else if (arg == "--message-rate") {
            if (!parseWhole(v, 1, 100000, n)) {
                error = "--message-rate wants a whole number from 1, not \"" + v + "\"";
                return false;
            }
            out.limits.clientRate = double(n);
            // Two seconds' worth of messages: a rate of 40 allows a burst of 80.
            out.limits.clientBurst = 2.0 * double(n);
        } else if (arg == "--io-threads") {
            if (!parseWhole(v, 1, 64, n)) {
                error = "--io-threads wants a whole number from 1 to 64, not \"" + v + "\"";
                return false;
            }
            out.ioThreads = int(n);
        } else {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    return true;
}

// The defaults are plain text here, so a change to enetPort in ServerOptions, for one, must be
// repeated by hand.
const char* serverUsage() {
    return "usage: tilecrafter-matchd [--listen PORT] [--ws-listen PORT] [--redis HOST:PORT]\n"
           "                          [--max-per-address N] [--max-clients N] [--message-rate N]\n"
           "                          [--io-threads N]\n"
           "  Pairs players by quick match or room code and relays and referees their match.\n"
           "  --listen: UDP port for desktop programs (ENet; default 7350, 0 picks a free one).\n"
           "  --ws-listen: TCP port for browsers (WebSocket, binary messages).\n"
           "  --redis: share the waiting queue, the rooms and the relay with other instances.\n"
           "  --max-per-address: connections from one address (default 16);\n"
           "  --max-clients: connections in all (default 20000);\n"
           "  --message-rate: messages per second one client may send (default 40);\n"
           "  --io-threads: threads for the WebSocket connections (default: one per core, at\n"
           "    most 4).\n";
}

}  // namespace matchd
