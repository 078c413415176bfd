// A policy-version server for the terms tests: Python's HTTPS server on 127.0.0.1 with a
// certificate signed by a certificate authority made for the run, answering
// /policy_ver_check/policy.json with what the test sets (a body, a status, or no answer),
// and counting the requests.
#pragma once

#include <sys/types.h>

#include <string>

namespace consent_test {

class PolicyServer {
public:
    PolicyServer();
    ~PolicyServer();
    PolicyServer(const PolicyServer&) = delete;
    PolicyServer& operator=(const PolicyServer&) = delete;

    // False (with the reason) when openssl or python3 could not set it up.
    bool ready() const { return port_ > 0; }
    const std::string& error() const { return error_; }

    std::string baseUrl() const;                                     // https://127.0.0.1:<port>
    const std::string& caFile() const { return caFile_; }            // the run's authority
    const std::string& otherCaFile() const { return otherCaFile_; }  // an unrelated one

    void answer(int status, const std::string& body);
    void hang();        // read the request, never answer
    void answerLate();  // the set answer, half a second late
    int requests() const;
    // Waits up to `seconds` of real time for `count` requests in all.
    bool waitForRequests(int count, double seconds) const;

private:
    bool run(const std::string& command);
    void writeFile(const std::string& name, const std::string& text) const;

    std::string dir_;
    std::string caFile_, otherCaFile_;
    std::string error_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace consent_test
