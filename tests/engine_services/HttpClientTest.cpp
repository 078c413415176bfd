/*
 * Exercises the HTTP client against a small server in the test and, for HTTPS, a python child
 * process. A transfer runs apart from the frame loop, and its completion is called only while a
 * frame runs, so a test must pump frames to see an answer. The helper fetch does this for one
 * request and returns what arrived; tests about timing or cancelling send by themselves and decide
 * when frames run. The client is a process-wide instance, destroyed after each test so that no
 * transfer or completion carries over.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "LocalHttpServer.h"
#include "TestSupport.h"
#include "engine/scene/Director.h"

using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using svc_test::LocalHttpServer;

namespace {

// The explicit length keeps the zero byte inside the text. The written characters are 6 + 1 + 13 +
// 1 = 21, and the 22nd is the literal's own closing zero, so the body also ends in one.
const std::string kBinaryBody("policy\0{\"version\":3}\xff", 22);

// Chooses the reply by path alone; only /echo looks into the request text. A path not listed gets
// the 404 at the end.
LocalHttpServer::Reply route(const std::string& path, const std::string& request) {
    LocalHttpServer::Reply r;
    if (path == "/policy_ver_check/policy.json") {
        r.body = kBinaryBody;
    } else if (path == "/echo") {
        // "X-Test: " is 8 characters long. If it starts at 20 and the value is "hello", the
        // carriage return is at 33 and the length is 33 - 20 - 8 = 5. Without the header the body
        // is empty.
        std::size_t at = request.find("X-Test: ");
        r.body =
            at == std::string::npos ? "" : request.substr(at + 8, request.find('\r', at) - at - 8);
    } else if (path == "/hang") {
        r.hang = true;
    } else if (path == "/huge") {
        r.noLength = true;
        // The size is derived from the client's limit, so the body stays 65536 bytes over it even
        // if the limit changes.
        r.body.assign(HttpClient::kMaxBodyBytes + 65536, 'z');
    } else if (path == "/to-file") {
        r.status = 302;
        r.headers.push_back("Location: file:///etc/hostname");
    } else if (path == "/loop") {
        r.status = 302;
        // Redirects to itself, so the request ends only when the client gives up.
        r.headers.push_back("Location: /loop");
    } else if (path == "/moved") {
        r.status = 302;
        // A Location without a host, which the client has to resolve against the address it asked.
        r.headers.push_back("Location: /policy_ver_check/policy.json");
    } else {
        r.status = 404;
        r.body = "no such page";
    }
    return r;
}

// What a completion delivered. The count stays 0 if none came before the deadline, so check it
// before trusting the other fields; above 1 it reveals a repeated call.
struct Outcome {
    int calls = 0;
    std::thread::id thread;
    HttpResponse response;
};

class HttpClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Must come before the frames below. Some completions refer to local variables of the test
        // body, which are gone by now, so a completion still waiting has to be cancelled before a
        // frame could run it. The server is a member and outlives this call.
        HttpClient::destroyInstance();
        pumpFrames(2);
    }

    static void pumpFrames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::getInstance()->mainLoop(1.0f / 60.0f);
    }

    // Sends and runs frames until the completion arrives. The deadline only keeps a broken
    // build from hanging the run; nothing here depends on how fast the answer comes.
    static Outcome fetch(HttpRequest request) {
        // Shared with the completion, because after a missed deadline this function returns while
        // the client may still hold the callback.
        auto out = std::make_shared<Outcome>();
        request.completion = [out](const HttpResponse& r) {
            // A plain int is enough: the completion is called from within mainLoop on this same
            // thread, so it cannot run while the loop below reads the count.
            ++out->calls;
            out->thread = std::this_thread::get_id();
            out->response = r;
        };
        HttpClient::getInstance()->send(std::move(request));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (out->calls == 0 && std::chrono::steady_clock::now() < deadline) {
            pumpFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pumpFrames(3);  // a second call would show up here
        return *out;
    }

    static HttpRequest get(const std::string& url) {
        HttpRequest rq;
        rq.url = url;
        return rq;
    }

    // Waits without running any frame. A pending count of zero means the transfers are over,
    // though their completions may still be waiting for the next frame. Returns false when the
    // time runs out.
    static bool waitUntilHandedOver(double seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (HttpClient::getInstance()->getPendingCount() != 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Belongs to the fixture object, so each test starts with its own server and request count.
    LocalHttpServer server_{route};
};

TEST_F(HttpClientTest, CompletionRunsOnTheMainThreadOnlyWhenTheFrameLoopRuns) {
    int calls = 0;
    std::thread::id thread;
    HttpResponse got;
    HttpRequest rq = get(server_.url("/policy_ver_check/policy.json"));
    rq.completion = [&](const HttpResponse& r) {
        ++calls;
        thread = std::this_thread::get_id();
        got = r;
    };
    HttpClient::getInstance()->send(std::move(rq));
    // From here on the answer exists but has not been delivered, which is the state the next check
    // needs.
    ASSERT_TRUE(waitUntilHandedOver(30));
    EXPECT_EQ(calls, 0) << "the transfer is done, but no frame has run yet";

    pumpFrames(1);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_TRUE(got.succeeded);
    EXPECT_EQ(got.responseCode, 200);
    EXPECT_EQ(std::string(got.body.begin(), got.body.end()), kBinaryBody);
    EXPECT_TRUE(got.errorText.empty());
    pumpFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, AnswersAndRefusalsReachTheCompletion) {
    // succeeded means that an HTTP answer arrived, whatever its status, so a 404 counts as success
    // with its page as the body. On failure the code is 0 and the body empty, even if a redirect
    // status or part of a body had already come in.
    struct Case {
        const char* path;
        bool succeeded;
        long code;
        const char* body;
        const char* errorPart;
    };
    const Case cases[] = {
        {"/missing", true, 404, "no such page", ""},
        {"/moved", true, 200, nullptr, ""},
        {"/to-file", false, 0, "", ""},  // a redirect may not leave http(s)
        {"/loop", false, 0, "", ""},
        {"/huge", false, 0, "", "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome o = fetch(get(server_.url(c.path)));
        ASSERT_EQ(o.calls, 1);
        EXPECT_EQ(o.thread, std::this_thread::get_id());
        EXPECT_EQ(o.response.succeeded, c.succeeded);
        EXPECT_EQ(o.response.responseCode, c.code);
        std::string body(o.response.body.begin(), o.response.body.end());
        // A null body in the table stands for kBinaryBody, whose inner zero byte would cut a plain
        // C string short.
        EXPECT_EQ(body, c.body ? std::string(c.body) : kBinaryBody);
        EXPECT_EQ(o.response.errorText.empty(), c.succeeded);
        // An empty errorPart is found in any text, so this line only bites where the table gives
        // words.
        EXPECT_NE(o.response.errorText.find(c.errorPart), std::string::npos)
            << o.response.errorText;
    }
}

TEST_F(HttpClientTest, HeadersAreSentAndUnsafeRequestsNeverLeave) {
    HttpRequest rq = get(server_.url("/echo"));
    rq.headers = {"X-Test: hello"};
    Outcome echoed = fetch(rq);
    EXPECT_EQ(std::string(echoed.response.body.begin(), echoed.response.body.end()), "hello");
    // Taken after the echo request, so the comparison at the end covers only the refused ones.
    int before = server_.requestCount();

    std::vector<HttpRequest> refused = {
        get("ftp://127.0.0.1:" + std::to_string(server_.port()) + "/"),
        get("file:///etc/hostname"),
        get(""),
        get(server_.url("/echo\r\nX-Injected: 1")),
    };
    HttpRequest injected = get(server_.url("/echo"));
    // Sent as it stands, this value would end its line early and X-Injected would arrive as a
    // header of its own. The last URL above does the same through the request line.
    injected.headers = {"X-Test: a\r\nX-Injected: 1"};
    refused.push_back(injected);
    for (auto& r : refused) {
        SCOPED_TRACE(r.url);
        Outcome o = fetch(r);
        // A refused request still gets exactly one completion, so callers need no second way to
        // learn of failure.
        ASSERT_EQ(o.calls, 1);
        EXPECT_FALSE(o.response.succeeded);
        EXPECT_EQ(o.response.responseCode, 0);
        EXPECT_FALSE(o.response.errorText.empty());
    }
    EXPECT_EQ(server_.requestCount(), before);
}

TEST_F(HttpClientTest, ConnectionRefusedAndTimeOutAreFailures) {
    Outcome refused =
        fetch(get("http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort()) + "/x"));
    ASSERT_EQ(refused.calls, 1);
    EXPECT_FALSE(refused.response.succeeded);
    EXPECT_EQ(refused.response.responseCode, 0);
    EXPECT_FALSE(refused.response.errorText.empty());

    HttpRequest slow = get(server_.url("/hang"));
    // The server never finishes this answer, so the request's own limit has to end it.
    slow.timeoutSeconds = 1.0;
    Outcome timedOut = fetch(slow);
    ASSERT_EQ(timedOut.calls, 1);
    EXPECT_FALSE(timedOut.response.succeeded);
    EXPECT_EQ(timedOut.response.responseCode, 0);
    EXPECT_NE(timedOut.response.errorText.find("timed out"), std::string::npos)
        << timedOut.response.errorText;
}

TEST_F(HttpClientTest, DestroyCancelsPendingAndQueuedCompletions) {
    int calls = 0;
    // One transfer that never ends...
    HttpRequest hanging = get(server_.url("/hang"));
    // Longer than the waits of 30 seconds below, so the transfer does not time out by itself while
    // they run.
    hanging.timeoutSeconds = 120;
    hanging.completion = [&](const HttpResponse&) { ++calls; };
    HttpClient::getInstance()->send(std::move(hanging));
    ASSERT_TRUE(server_.waitForRequests(1, 30));
    // ...and one finished, whose completion waits for the next frame.
    HttpRequest done = get(server_.url("/policy_ver_check/policy.json"));
    done.completion = [&](const HttpResponse&) { ++calls; };
    HttpClient::getInstance()->send(std::move(done));
    ASSERT_TRUE(server_.waitForRequests(2, 30));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The count falls from 2 to 1 when the second transfer is handed over, leaving only the
    // hanging one. No frame is run in this loop, so that completion is still undelivered when the
    // client is destroyed.
    while (HttpClient::getInstance()->getPendingCount() != 1 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(HttpClient::getInstance()->getPendingCount(), 1u);

    HttpClient::destroyInstance();
    // Gives a completion that was left queued every chance to run, which would raise the count.
    pumpFrames(5);
    EXPECT_EQ(calls, 0);

    // A fresh client works after the old one is gone.
    Outcome again = fetch(get(server_.url("/policy_ver_check/policy.json")));
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(again.response.responseCode, 200);
}

// HTTPS against python's ssl server with a certificate made for this run.
class HttpsTest : public HttpClientTest {
protected:
    void SetUp() override {
        std::string key = dir_.file("key.pem");
        cert_ = dir_.file("cert.pem");
        std::string cmd =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout " +
            key + " -out " + cert_ + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl could not make a certificate";
        ASSERT_TRUE(svc_test::writeRaw(dir_.file("policy.json"), "{\"version\":7,\"chkday\":3}"));
        // Port 0 lets the system choose a free port. The script prints it only after the socket is
        // listening, and flushes because output to a pipe is otherwise held back, which would
        // leave the parent waiting.
        std::string script =
            "import http.server, ssl, sys, os\n"
            "os.chdir(sys.argv[1])\n"
            "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
            "    def log_message(self, *a): pass\n"
            "srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Quiet)\n"
            "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "ctx.load_cert_chain(sys.argv[2], sys.argv[3])\n"
            "srv.socket = ctx.wrap_socket(srv.socket, server_side=True)\n"
            "print(srv.server_address[1], flush=True)\n"
            "srv.serve_forever()\n";
        ASSERT_TRUE(svc_test::writeRaw(dir_.file("serve.py"), script));

        std::string py = dir_.file("serve.py");
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        // The child's standard output becomes the pipe. If python3 cannot be started, _exit ends
        // the copy without running the test program's exit handlers.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execlp("python3", "python3", py.c_str(), dir_.path().c_str(), cert_.c_str(),
                     key.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its own writing end, so a child that dies without printing gives
        // end of file here, and the test is skipped instead of blocking.
        FILE* in = ::fdopen(out[0], "r");
        if (!in || std::fscanf(in, "%d", &port_) != 1) port_ = 0;
        if (in) std::fclose(in);
        if (port_ == 0) GTEST_SKIP() << "python3 could not start an HTTPS server";
    }
    void TearDown() override {
        HttpClientTest::TearDown();
        // TearDown also runs after a skipped SetUp, when there may be no child. The check matters
        // because kill with a pid of -1 would signal every process this user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::string url() const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/policy.json";
    }

    svc_test::TempDir dir_;
    std::string cert_;
    pid_t pid_ = -1;
    int port_ = 0;
};

TEST_F(HttpsTest, UnknownCertificateFailsAndSucceedsOnceTrusted) {
    Outcome untrusted = fetch(get(url()));
    ASSERT_EQ(untrusted.calls, 1);
    EXPECT_FALSE(untrusted.response.succeeded);
    EXPECT_EQ(untrusted.response.responseCode, 0);
    EXPECT_TRUE(untrusted.response.body.empty());
    EXPECT_NE(untrusted.response.errorText.find("certificate"), std::string::npos)
        << untrusted.response.errorText;

    HttpRequest trusted = get(url());
    // The certificate signed itself, so naming it as the authority is enough to accept it. The
    // setting travels with this request only.
    trusted.caFile = cert_;
    Outcome ok = fetch(trusted);
    ASSERT_EQ(ok.calls, 1);
    EXPECT_TRUE(ok.response.succeeded) << ok.response.errorText;
    EXPECT_EQ(ok.response.responseCode, 200);
    EXPECT_EQ(std::string(ok.response.body.begin(), ok.response.body.end()),
              "{\"version\":7,\"chkday\":3}");

    // Trusting the certificate does not excuse a name it was not made for.
    HttpRequest wrongName = get("https://localhost:" + std::to_string(port_) + "/policy.json");
    wrongName.caFile = cert_;
    Outcome mismatch = fetch(wrongName);
    EXPECT_FALSE(mismatch.response.succeeded);
    EXPECT_NE(mismatch.response.errorText.find("name"), std::string::npos)
        << mismatch.response.errorText;
}

}  // namespace
