#pragma once
// A real HTTP(S) server on the loopback address that answers as it is told and records
// every request it receives: the stand-in for the plant's integration service and webhook
// endpoint in the tests and the demo.
//
// Every method and every target is accepted, including the full URL a client sends when it
// talks to the server as its proxy ("PUT http://host/path HTTP/1.1"). Answers come from a
// queue, one per request, and then from the default answer. An answer may wait before it is
// sent (to run past a client's timeout; stopping the server cuts the wait short) or drop the
// connection after its status line and headers, before the body, trickle its body one byte
// at a time, or send a body too large to keep (generated as it is sent), with or without a
// Content-Length; it may also run a test's action as the request arrives, or take the server
// down once it has been sent.
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
struct Response;
}

namespace stubs {

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};
    bool drop = false;
    // The body's bytes leave one at a time, this long apart; zero: all at once.
    std::chrono::milliseconds trickle{0};
    // When larger than the body: the body is followed by filler bytes ('x') up to this
    // length, made as they are sent.
    std::size_t length = 0;
    // No Content-Length: the body goes in chunks.
    bool chunked = false;
    // Runs on the server's thread once the request has arrived, before the answer leaves
    // (a test acting at that very moment: ending the client's database session...).
    std::function<void()> onArrival{};
    // After this answer the server stops listening: the peer is down for every later request.
    bool goDown = false;

    static Answer json(int status, std::string body) {
        Answer a;
        a.status = status;
        a.body = std::move(body);
        return a;
    }
};

struct Received {
    std::string method;
    std::string target; // as in the request line
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // byte for byte
    // First header of that name (any case), "" when absent.
    std::string header(std::string_view name) const;
};

class HttpStub {
public:
    HttpStub();
    ~HttpStub();
    HttpStub(const HttpStub&) = delete;
    HttpStub& operator=(const HttpStub&) = delete;

    // Listens on host:port (port 0: any free port) and serves on a thread of its own.
    // False when the address cannot be bound.
    bool start(const std::string& host = "127.0.0.1", int port = 0);
    // The same over TLS with a PEM certificate and key.
    bool startTls(const std::string& certFile, const std::string& keyFile, const std::string& host = "127.0.0.1",
                  int port = 0);
    void stop();
    int port() const { return port_; }

    void setDefaultAnswer(Answer a);
    // The next requests get these answers, in order.
    void enqueue(Answer a);

    std::vector<Received> received() const;
    // Waits until at least n requests have arrived (their answers may still be on the way).
    bool waitForRequests(std::size_t n, std::chrono::milliseconds deadline) const;
    void clearReceived();

private:
    struct Impl;
    bool run(bool tls, const std::string& cert, const std::string& key, const std::string& host, int port);
    Answer takeAnswer();
    void sendByParts(httplib::Response& res, const Answer& a);

    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Answer> queue_;
    Answer default_;
    std::vector<Received> received_;
    bool stopping_ = false;
};

// Writes request number `n` (from 1) into `dir`: NNNN.body (the body, byte for byte) and
// NNNN.txt (method, target and headers; the Authorization value is not kept). Also prints one
// line about it on standard output. Empty `dir`: only the line.
void recordRequest(const std::string& dir, std::size_t n, const Received& r);
// Records every request of `stub` that way as it arrives, until `stop` becomes non-zero (a
// signal handler's flag).
void recordUntil(const HttpStub& stub, const std::string& dir, const volatile std::sig_atomic_t& stop);

// The stubs' command line: every option takes a value ("--port 8091"). Each `--name` found is
// stored in its string; false when an option is unknown or lacks its value.
struct Option {
    const char* name;
    std::string* value;
};
bool readOptions(int argc, char** argv, const std::vector<Option>& options);

// A throw-away CA and a server certificate for 127.0.0.1 and localhost signed by it, made
// with the openssl program in `dir`. False (with the reason) when openssl fails.
struct TestCertificates {
    std::string caFile, certFile, keyFile;
};
bool makeTestCertificates(const std::string& dir, TestCertificates& out, std::string* error = nullptr);

} // namespace stubs
