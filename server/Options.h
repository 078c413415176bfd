// tilecrafter-matchd's command line.
#pragma once

#include <string>

#include "server/Service.h"

namespace matchd {

struct ServerOptions {
    int enetPort = 7350;           // --listen PORT (0: any free port, printed)
    int wsPort = -1;               // --ws-listen PORT (none unless given)
    std::size_t enetPeers = 4095;  // ENet's own ceiling per port
    std::string redisHost;         // --redis HOST:PORT (none: this instance on its own)
    int redisPort = 0;
    int ioThreads = 0;  // --io-threads N: WebSocket event loops (0: by the cores)
    Limits limits;
    bool help = false;
};

bool parseServerOptions(int argc, const char* const* argv, ServerOptions& out, std::string& error);
const char* serverUsage();

}  // namespace matchd
