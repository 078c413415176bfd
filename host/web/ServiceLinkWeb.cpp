// The match service's link in the browser: a WebSocket to the service's WebSocket end. The
// page has one thread, so the browser's socket callbacks only keep what came and ask for a
// turn of the link (what came, the game's messages, pings, silence), which runs at the start
// of the next frame, where the game's own calls belong; a browser timer asks for one every
// few hundredths of a second as well, for the pings and the silence limits, and wakes the
// frame loop when it has paused.
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <deque>
#include <utility>

#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "host/desktop/MatchLink.h"
#include "host/desktop/ServiceLink.h"

namespace host {

namespace {

constexpr double kRetryInterval = 1.0;
constexpr double kConnectWait = 3.0;
// Pings go out every 0.25 s and the session counts its own stalls in tenths of a second.
constexpr double kTurnMillis = 50;
// A turn asked for but not run by then was dropped with the frame queue (the platform
// resets the engine as it starts): it is asked for again.
constexpr double kTurnLost = 1.0;

// A page served over HTTPS may open only a secure WebSocket (a TLS proxy before the service).
EM_JS(int, tc_page_is_secure, (), { return location.protocol == "https:" ? 1 : 0; });

}  // namespace

struct ServiceLink::Net {
    enum class Kind { Opened, Received, Closed };
    struct Event {
        EMSCRIPTEN_WEBSOCKET_T socket;
        Kind kind;
        std::vector<std::uint8_t> bytes;
    };
    ServiceLink* link = nullptr;
    EMSCRIPTEN_WEBSOCKET_T socket = 0;  // 0: none open
    double attemptAt = 0;
    bool turnQueued = false;
    double turnQueuedAt = 0;
    bool running = false;
    long timer = 0;
    std::deque<Event> events;  // from the browser's callbacks, in order

    ~Net() {
        if (timer) emscripten_clear_interval(timer);
        close();
    }

    void close() {
        if (socket <= 0) return;
        emscripten_websocket_set_onopen_callback(socket, nullptr, nullptr);
        emscripten_websocket_set_onmessage_callback(socket, nullptr, nullptr);
        emscripten_websocket_set_onerror_callback(socket, nullptr, nullptr);
        emscripten_websocket_set_onclose_callback(socket, nullptr, nullptr);
        emscripten_websocket_close(socket, 1000, "");
        emscripten_websocket_delete(socket);
        socket = 0;
    }

    // The next frame runs the link's turn; a paused frame loop wakes for it.
    void queueTurn() {
        if (!running) return;
        double now = secondsNow();
        if (turnQueued && now - turnQueuedAt < kTurnLost) return;
        turnQueued = true;
        turnQueuedAt = now;
        eng::Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
            turnQueued = false;
            if (running) turn(secondsNow());
        });
    }

    std::string url() const {
        const std::string& host = link->options_.host;
        bool v6 = host.find(':') != std::string::npos && host.front() != '[';
        return std::string(tc_page_is_secure() ? "wss://" : "ws://") +
               (v6 ? "[" + host + "]" : host) + ":" + std::to_string(link->options_.port) + "/";
    }

    void turn(double now) {
        ServiceLink& l = *link;
        if (socket <= 0 && l.mayReconnect() && now - attemptAt > kRetryInterval) {
            attemptAt = now;
            open(url());
        }
        // What came is heard first: a page still loading may run its first turn seconds
        // after the socket opened.
        while (!events.empty()) {
            Event event = std::move(events.front());
            events.pop_front();
            // What a socket said after it was let go of is nobody's business.
            if (event.socket != socket) continue;
            switch (event.kind) {
                case Kind::Opened:
                    l.serviceOpened(now);
                    break;
                case Kind::Received:
                    l.serviceReceived(event.bytes.data(), event.bytes.size(), now);
                    break;
                case Kind::Closed:
                    close();
                    l.serviceClosed();
                    break;
            }
        }
        // No answer within a few seconds: say so, and try again from scratch.
        if (socket > 0 && !l.connected_ && now - attemptAt > kConnectWait) {
            close();
            l.setStatus(Status::Unreachable, l.unreachableText());
        }
        l.serviceTurn(now);
        // Nothing more can come (refused, cancelled, the service gone after pairing): the
        // page's frame loop may rest again.
        if (socket <= 0 && !l.mayReconnect() && timer) {
            emscripten_clear_interval(timer);
            timer = 0;
        }
    }

    void keep(EMSCRIPTEN_WEBSOCKET_T from, Kind kind, std::vector<std::uint8_t> bytes = {}) {
        events.push_back({from, kind, std::move(bytes)});
        queueTurn();
    }

    static EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent* e, void* self) {
        static_cast<Net*>(self)->keep(e->socket, Kind::Opened);
        return EM_TRUE;
    }
    static EM_BOOL received(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
        // The service speaks binary messages only: a text message is no packet of ours.
        if (e->isText || e->numBytes > service::kMaxPacketBytes) return EM_TRUE;
        static_cast<Net*>(self)->keep(e->socket, Kind::Received,
                                      std::vector<std::uint8_t>(e->data, e->data + e->numBytes));
        return EM_TRUE;
    }
    static EM_BOOL failed(int, const EmscriptenWebSocketErrorEvent* e, void* self) {
        static_cast<Net*>(self)->keep(e->socket, Kind::Closed);
        return EM_TRUE;
    }
    static EM_BOOL closed(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
        static_cast<Net*>(self)->keep(e->socket, Kind::Closed);
        return EM_TRUE;
    }

    bool open(const std::string& url) {
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        attributes.url = url.c_str();
        attributes.protocols = nullptr;
        attributes.createOnMainThread = EM_TRUE;
        EMSCRIPTEN_WEBSOCKET_T made = emscripten_websocket_new(&attributes);
        if (made <= 0) return false;
        socket = made;
        emscripten_websocket_set_onopen_callback(socket, this, &Net::opened);
        emscripten_websocket_set_onmessage_callback(socket, this, &Net::received);
        emscripten_websocket_set_onerror_callback(socket, this, &Net::failed);
        emscripten_websocket_set_onclose_callback(socket, this, &Net::closed);
        return true;
    }
};

ServiceLink::ServiceLink(Options options, MatchSession::Core core)
    : options_(std::move(options)),
      core_(core.receive ? std::move(core) : MatchLink::gameCore(options_.name)),
      net_(std::make_unique<Net>()) {
    net_->link = this;
}

ServiceLink::~ServiceLink() {
    stop();
}

bool ServiceLink::start(std::string& error) {
    if (!emscripten_websocket_is_supported()) {
        error = "this browser has no WebSocket to reach the match service with";
        return false;
    }
    if (!optionsValid(error)) return false;
    // The address goes into a URL: a host with anything beyond a name or an address would
    // change where the page connects.
    for (char c : options_.host) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        if (!plain) {
            error = "\"" + options_.host + "\" is not a host name";
            return false;
        }
    }
    setStatus(Status::Connecting, "connecting to the match service at " + options_.host + ":" +
                                      std::to_string(options_.port));
    Net& net = *net_;
    net.attemptAt = secondsNow();
    if (!net.open(net.url())) {
        error = "the browser would not open a WebSocket to " + net.url();
        return false;
    }
    net.running = true;
    net.timer = emscripten_set_interval([](void* self) { static_cast<Net*>(self)->queueTurn(); },
                                        kTurnMillis, &net);
    return true;
}

void ServiceLink::stop() {
    Net& net = *net_;
    if (!net.running) return;
    // What the game said last goes out before the close.
    if (net.socket > 0 && !vanishing_) net.turn(secondsNow());
    net.running = false;
    if (net.timer) emscripten_clear_interval(net.timer);
    net.timer = 0;
    net.close();
    net.events.clear();
}

void ServiceLink::vanish() {
    vanishing_ = true;
    stop();
}

void ServiceLink::transmit(const std::vector<std::uint8_t>& bytes) {
    if (net_->socket <= 0 || !connected_ || bytes.empty()) return;
    emscripten_websocket_send_binary(net_->socket, const_cast<std::uint8_t*>(bytes.data()),
                                     static_cast<std::uint32_t>(bytes.size()));
}

void ServiceLink::hangUp() {
    // The browser's close is the polite one; no close event follows a socket let go of.
    net_->close();
    connected_ = false;
}

void ServiceLink::drop() {
    net_->close();
}

}  // namespace host
