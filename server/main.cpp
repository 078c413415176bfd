// tilecrafter-matchd: the match service. Players' programs connect out to it (ENet for the
// desktop, WebSocket for browsers), are paired by quick match or room code, and race with
// the service relaying and refereeing. Alone it keeps everything in memory; with --redis it
// shares the queue, the rooms and the forwarding with the other instances.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
        {
            std::lock_guard<std::mutex> lock(service.mutex());
            service.tick();
        }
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
    // Threads: this one (signals, timers, the Redis link's answers, accepting), one for
    // ENet, and the WebSocket connections spread over several, each with its own loop.
    using Work = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    int wsThreads = options.ioThreads > 0
                        ? options.ioThreads
                        : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    boost::asio::io_context io(1), enetIo(1);
    std::vector<std::unique_ptr<boost::asio::io_context>> wsIos;
    std::vector<boost::asio::io_context*> wsLoops;
    for (int i = 0; i < wsThreads; ++i) {
        wsIos.push_back(std::make_unique<boost::asio::io_context>(1));
        wsLoops.push_back(wsIos.back().get());
    }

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

    EnetListener enet(enetIo, service);
    if (!enet.start(static_cast<std::uint16_t>(options.enetPort), options.enetPeers, error)) {
        std::fprintf(stderr, "tilecrafter-matchd: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<WsListener> ws;
    if (options.wsPort >= 0) {
        ws = std::make_unique<WsListener>(io, wsLoops, service);
        if (!ws->start(static_cast<std::uint16_t>(options.wsPort), error)) {
            std::fprintf(stderr, "tilecrafter-matchd: %s\n", error.c_str());
            return 1;
        }
    }

    if (redis) {
        redis->start();
        // Players are taken once other instances can reach this one.
        if (!redis->waitSubscribed(std::chrono::seconds(3)))
            std::fprintf(stderr, "tilecrafter-matchd: redis has not answered yet; going on\n");
    }
    std::printf("matchd %s: enet port %u\n", instance.c_str(), unsigned(enet.port()));
    if (ws) std::printf("matchd %s: websocket port %u\n", instance.c_str(), unsigned(ws->port()));
    if (redis)
        std::printf("matchd %s: redis %s:%d\n", instance.c_str(), options.redisHost.c_str(),
                    options.redisPort);
    std::fflush(stdout);

    std::vector<Work> keep;
    std::vector<std::thread> loops;
    auto runLoop = [&](boost::asio::io_context& loop) {
        keep.emplace_back(loop.get_executor());
        loops.emplace_back([&loop] { loop.run(); });
    };
    runLoop(enetIo);
    for (auto& loop : wsIos) runLoop(*loop);

    boost::asio::steady_timer ticker(io);
    tickEvery(ticker, service);
    boost::asio::signal_set stop(io, SIGINT, SIGTERM);
    stop.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
    io.run();
    // Every loop ends before the Redis link's last try to store what it still holds.
    enetIo.stop();
    for (auto& loop : wsIos) loop->stop();
    for (std::thread& t : loops) t.join();
    if (redis) redis->stop();
    std::printf("matchd %s: stopped\n", instance.c_str());
    return 0;
}
