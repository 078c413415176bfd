/*
 * Sets up a python3 HTTPS server in a child process and steers it through small files in a
 * temporary folder. The constructor makes the folder and certificates, writes a first answer,
 * forks the child and reads the chosen port back over a pipe. Later calls rewrite the files, which
 * the script reads afresh for each request, so a test can change the reply without a restart.
 * Requests come back the same way, as lines in a log that the waiting and counting methods read.
 */
#include "PolicyServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace consent_test {

namespace {

// Takes the folder, certificate and key as arguments. A request is logged before the mode is read,
// so a hung one still counts. Port 0 lets the system choose a free port, and the print is flushed
// because the constructor blocks until that number arrives. Each connection has its own daemon
// thread, so a hanging reply does not hold up the others.
const char* kServerScript = R"PY(
import http.server, ssl, sys, os, time
root = sys.argv[1]
def read(name, default=''):
    try:
        with open(os.path.join(root, name)) as f:
            return f.read()
    except OSError:
        return default
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass
    def do_GET(self):
        with open(os.path.join(root, 'requests.log'), 'a') as f:
            f.write(self.path + '\n')
        mode = read('mode.txt', 'answer').strip()
        if mode == 'hang':
            time.sleep(30)
            return
        if mode == 'slow':
            time.sleep(0.5)
        status = int(read('status.txt', '200').strip() or 200)
        body = read('body.txt').encode() if self.path == '/policy_ver_check/policy.json' else b'no such file'
        if self.path != '/policy_ver_check/policy.json':
            status = 404
        self.send_response(status)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
srv.daemon_threads = True
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[2], sys.argv[3])
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print(srv.server_address[1], flush=True)
srv.serve_forever()
)PY";

}  // namespace

PolicyServer::PolicyServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tc-policy-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer.
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        error_ = "no temporary folder";
        return;
    }
    dir_ = buffer.data();
    caFile_ = dir_ + "/ca.pem";
    otherCaFile_ = dir_ + "/other-ca.pem";
    // Opens a single quote that each use closes after the file name: q + "ca.key'" becomes
    // '<folder>/ca.key'.
    const std::string q = "'" + dir_ + "/";
    // A test authority, a server certificate it signs for 127.0.0.1, and a second, unrelated
    // authority whose trust must not be enough.
    bool made =
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TilecrafterTestCA"
            " -keyout " +
            q + "ca.key' -out " + q + "ca.pem'") &&
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=OtherCA -keyout " + q +
            "other.key' -out " + q + "other-ca.pem'") &&
        run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + q +
            "server.key' -out " + q + "server.csr'") &&
        run("printf 'subjectAltName=IP:127.0.0.1\\n' > " + q + "san.ext'") &&
        run("openssl x509 -req -in " + q + "server.csr' -CA " + q + "ca.pem' -CAkey " + q +
            "ca.key' -CAcreateserial -days 2 -extfile " + q + "san.ext' -out " + q + "server.pem'");
    if (!made) {
        error_ = "openssl could not make the test certificates";
        return;
    }
    writeFile("serve.py", kServerScript);
    // Written before the fork, so the first request already finds a mode, status and body.
    answer(200, "{\"version\": 20240301, \"chkday\": 5}");

    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the tests
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::string script = dir_ + "/serve.py", cert = dir_ + "/server.pem",
                    key = dir_ + "/server.key";
        ::execlp("python3", "python3", script.c_str(), dir_.c_str(), cert.c_str(), key.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, a child that exits early gives end of file here instead
    // of blocking for good. The port then stays 0 and ready() is false.
    FILE* in = ::fdopen(out[0], "r");
    if (!in || std::fscanf(in, "%d", &port_) != 1) port_ = 0;
    if (in) std::fclose(in);
    if (port_ == 0) error_ = "python3 could not start the HTTPS server";
}

PolicyServer::~PolicyServer() {
    // pid_ is -1 when no child was started, and kill(-1) would signal every process this user may
    // signal. Waiting for the child also ensures it has stopped using the folder before that is
    // removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

bool PolicyServer::run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

void PolicyServer::writeFile(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ + "/" + name, std::ios::trunc) << text;
}

std::string PolicyServer::baseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

// Also ends an earlier hang() or answerLate(), since it resets the mode.
void PolicyServer::answer(int status, const std::string& body) {
    writeFile("mode.txt", "answer");
    writeFile("status.txt", std::to_string(status));
    writeFile("body.txt", body);
}

void PolicyServer::hang() {
    writeFile("mode.txt", "hang");
}

// Changes the mode alone, so the status and body of the last answer() still apply.
void PolicyServer::answerLate() {
    writeFile("mode.txt", "slow");
}

// Counts over the server's whole life, as the log is only appended to; a log not yet created gives
// 0.
int PolicyServer::requests() const {
    std::ifstream in(dir_ + "/requests.log");
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// The count is a total, not an increase: after 2 requests, pass 3 to wait for one more. The log is
// checked before the clock, so requests already made succeed even with zero seconds.
bool PolicyServer::waitForRequests(int count, double seconds) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (requests() < count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace consent_test
