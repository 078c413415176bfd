// tilecrafter-matchd: the match service. Players' programs connect out to it (ENet for the
// desktop, WebSocket for browsers), are paired by quick match or room code, and race with
// the service relaying and refereeing. Alone it keeps everything in memory; with --redis it
// shares the queue, the rooms and the forwarding with the other instances.
#include <signal.h>
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "server/EmbeddedDirectory.h"
#include "server/EnetListener.h"
#include "server/Options.h"
#include "server/RedisLink.h"
#include "server/Service.h"
#include "server/WsListener.h"

using namespace matchd;

namespace {

void tickEvery(boost::asio::steady_timer& timer, Service& service) {
    timer.expires_after(std::chrono::milliseconds(Service::kTickMillis));
    timer.async_wait([&timer, &service](const boost::system::error_code& ec) {
        if (ec) return;
        service.tick();
        tickEvery(timer, service);
    });
}

}  // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    std::string error;
    if (!parseServerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tilecrafter-matchd: %s\n%s", error.c_str(), serverUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(serverUsage(), stdout);
        return 0;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // Every WebSocket client is a descriptor: take all the system allows this process.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    boost::asio::io_context io(1);

    EmbeddedDirectory embedded;
    std::unique_ptr<RedisLink> redis;
    std::string instance =
        options.redisHost.empty() ? std::string("m") : RedisLink::newInstanceId();
    Directory* directory = &embedded;
    if (!options.redisHost.empty()) {
        redis = std::make_unique<RedisLink>(io, options.redisHost, options.redisPort, instance);
        directory = redis.get();
    }
    Service service(options.limits, *directory, redis.get(), instance);
    if (redis) redis->attach(service);

    EnetListener enet(io, service);
    if (!enet.start(static_cast<std::uint16_t>(options.enetPort), options.enetPeers, error)) {
        std::fprintf(stderr, "tilecrafter-matchd: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<WsListener> ws;
    if (options.wsPort >= 0) {
        ws = std::make_unique<WsListener>(io, service);
        if (!ws->start(static_cast<std::uint16_t>(options.wsPort), error)) {
            std::fprintf(stderr, "tilecrafter-matchd: %s\n", error.c_str());
            return 1;
        }
    }

    if (redis) redis->start();
    std::printf("matchd %s: enet port %u\n", instance.c_str(), unsigned(enet.port()));
    if (ws) std::printf("matchd %s: websocket port %u\n", instance.c_str(), unsigned(ws->port()));
    if (redis)
        std::printf("matchd %s: redis %s:%d\n", instance.c_str(), options.redisHost.c_str(),
                    options.redisPort);
    std::fflush(stdout);

    boost::asio::steady_timer ticker(io);
    tickEvery(ticker, service);
    boost::asio::signal_set stop(io, SIGINT, SIGTERM);
    stop.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
    io.run();
    if (redis) redis->stop();
    std::printf("matchd %s: stopped\n", instance.c_str());
    return 0;
}
