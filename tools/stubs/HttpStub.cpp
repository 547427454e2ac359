/*
 * Runs a local HTTP or HTTPS server on a thread of its own, keeps a copy of each request and
 * replies with answers set beforehand. Requests are handled on httplib's threads, so the request
 * list, the answer queue, the default answer and the stopping flag are shared under mutex_, and
 * changed_ wakes whoever waits on them. A request is recorded first and answered afterwards, which
 * lets a caller see it while its answer is still held back. The free functions serve the command
 * line tools and make short-lived certificates with the openssl command.
 */
#include "tools/stubs/HttpStub.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace stubs {

namespace {

// The lengths are compared first, as std::equal would otherwise read past a shorter b. The casts
// are needed because std::tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Returns the first header with that name, ignoring case. A missing header and an empty one both
// give an empty string.
std::string Received::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) return v;
    return {};
}

struct HttpStub::Impl {
    std::unique_ptr<httplib::Server> server;
};

HttpStub::HttpStub() : impl_(std::make_unique<Impl>()) {}

// The thread must be joined before its member is destroyed, or std::thread ends the program.
HttpStub::~HttpStub() { stop(); }

bool HttpStub::start(const std::string& host, int port) { return run(false, {}, {}, host, port); }

bool HttpStub::startTls(const std::string& certFile, const std::string& keyFile, const std::string& host, int port) {
    return run(true, certFile, keyFile, host, port);
}

// Shared by start() and startTls(). It stops a running server first, so it can be called again;
// requests already received and answers still queued survive the restart.
bool HttpStub::run(bool tls, const std::string& cert, const std::string& key, const std::string& host, int port) {
    stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop() has just set this flag. Left true, it would cut short each delay and abort
        // trickled bodies.
        stopping_ = false;
    }
    if (tls) {
        auto s = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!s->is_valid()) return false;
        impl_->server = std::move(s);
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    httplib::Server& svr = *impl_->server;
    // Headers and body leave at once: no waiting on the client's delayed acknowledgement.
    svr.set_tcp_nodelay(true);
    svr.set_read_timeout(5, 0);
    svr.set_write_timeout(5, 0);

    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Received r;
        r.method = req.method;
        r.target = req.target;
        r.body = req.body;
        for (const auto& [n, v] : req.headers) r.headers.emplace_back(n, v);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(std::move(r));
        }
        changed_.notify_all();

        // Taken once per request, after the request is recorded. An answer queued by onArrival
        // therefore serves a later request.
        const Answer a = takeAnswer();
        // Called on the server's thread without mutex_ held, so it may call enqueue() or
        // received().
        if (a.onArrival) a.onArrival();
        if (a.goDown) {
            // The listening socket closes now; this answer still leaves, and the kept-alive
            // connection ends after it.
            impl_->server->stop();
        }
        if (a.delay.count() > 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            // New requests also signal changed_, so the predicate keeps them from ending the
            // delay; only stop() does.
            changed_.wait_for(lock, a.delay, [this] { return stopping_; });
        }
        res.status = a.status;
        if (a.drop) {
            // Status line and headers promise a body that never comes.
            const size_t length = std::max<size_t>(a.body.size(), 16);
            // Returning false makes httplib give up the body and close the connection. The
            // promised length is at least 16, so even an empty body leaves the client waiting for
            // bytes.
            res.set_content_provider(length, a.contentType, [](size_t, size_t, httplib::DataSink&) { return false; });
        } else if (a.trickle.count() > 0 || a.length > a.body.size() || a.chunked) {
            sendByParts(res, a);
        } else {
            res.set_content(a.body, a.contentType);
        }
    };
    const char* all = ".*";
    svr.Get(all, handler);
    svr.Post(all, handler);
    svr.Put(all, handler);
    svr.Delete(all, handler);
    svr.Patch(all, handler);
    svr.Options(all, handler);

    if (port == 0) {
        port_ = svr.bind_to_any_port(host.c_str());
        if (port_ <= 0) return false;
    } else {
        if (!svr.bind_to_port(host.c_str(), port)) return false;
        port_ = port;
    }
    // The port is bound before the thread starts, so a bind failure reaches the caller and port_
    // is already known. The reference stays valid because stop() joins the thread before it
    // destroys the server.
    thread_ = std::thread([&svr] { svr.listen_after_bind(); });
    // The server only answers stop() once it is running: wait for that, so that a stop right
    // after the start cannot be missed.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!svr.is_running() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return svr.is_running();
}

// The order matters: the flag and the signal release handlers that are waiting, then the server
// stops, then the join waits for the thread, and only then is the server destroyed. Without the
// early signal, the join could last as long as the longest delay. A second call finds nothing to
// join or stop.
void HttpStub::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (impl_->server) impl_->server->stop();
    if (thread_.joinable()) thread_.join();
    impl_->server.reset();
}

void HttpStub::setDefaultAnswer(Answer a) {
    std::lock_guard<std::mutex> lock(mutex_);
    default_ = std::move(a);
}

void HttpStub::enqueue(Answer a) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(a));
}

// Sends a body in pieces. When a.length exceeds the body, the rest is filled with x: a body of 10
// bytes with length 100 goes out as 10 real bytes and 90 fillers. The providers run after the
// handler has returned, so they hold their own copy of the answer.
void HttpStub::sendByParts(httplib::Response& res, const Answer& a) {
    const std::size_t total = std::max(a.body.size(), a.length);
    // From `offset`: one byte after a pause when trickling, else up to 64 KB.
    auto part = [this, a, total](std::size_t offset, httplib::DataSink& sink) {
        if (a.trickle.count() > 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            // True means stop() was called, and returning false then breaks off the body.
            if (changed_.wait_for(lock, a.trickle, [this] { return stopping_; })) return false;
        }
        // Without trickling, 100000 bytes leave as 65536 and then 34464.
        const std::size_t n = std::min(total - offset, a.trickle.count() > 0 ? std::size_t{1} : std::size_t{1} << 16);
        std::string bytes;
        // The test keeps substr from throwing once the offset lies beyond the real body.
        if (offset < a.body.size()) bytes = a.body.substr(offset, n);
        bytes.resize(n, 'x');
        return sink.write(bytes.data(), bytes.size());
    };
    if (a.chunked) {
        res.set_chunked_content_provider(a.contentType, [part, total](std::size_t offset, httplib::DataSink& sink) {
            // A chunked body announces no length, so done() is what tells the client it is
            // complete.
            if (offset >= total) {
                sink.done();
                return true;
            }
            return part(offset, sink);
        });
    } else {
        res.set_content_provider(
            total, a.contentType,
            [part](std::size_t offset, std::size_t, httplib::DataSink& sink) { return part(offset, sink); });
    }
}

// Queued answers are used once, in order; the default is copied and serves whenever the queue is
// empty.
Answer HttpStub::takeAnswer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return default_;
    Answer a = std::move(queue_.front());
    queue_.pop_front();
    return a;
}

std::vector<Received> HttpStub::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// Here n is the total held since the last clearReceived(), not the number of new requests. Returns
// false if the deadline passes first.
bool HttpStub::waitForRequests(std::size_t n, std::chrono::milliseconds deadline) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return received_.size() >= n; });
}

void HttpStub::clearReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
}

// Prints a line for each request, even with no folder given. The number is padded to four digits,
// so 7 becomes 0007.
void recordRequest(const std::string& dir, std::size_t n, const Received& r) {
    char name[32];
    std::snprintf(name, sizeof name, "%04zu", n);
    std::printf("%s %s %s (%zu bytes)\n", name, r.method.c_str(), r.target.c_str(), r.body.size());
    std::fflush(stdout);
    if (dir.empty()) return;
    std::ofstream(dir + "/" + name + ".body", std::ios::binary) << r.body;
    std::ofstream t(dir + "/" + name + ".txt", std::ios::binary);
    t << r.method << ' ' << r.target << '\n';
    for (const auto& [h, v] : r.headers)
        t << h << ": " << (sameName(h, "Authorization") ? std::string("(not kept)") : v) << '\n';
}

// Each option takes a value, so a name at the end of the line fails, as does an unknown name.
// Values read before the failure have already been stored.
bool readOptions(int argc, char** argv, const std::vector<Option>& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const auto o = std::find_if(options.begin(), options.end(), [&](const Option& o) { return a == o.name; });
        if (o == options.end()) return false;
        *o->value = argv[++i];
    }
    return true;
}

// Uses the count written so far as an index into the list, so the list must not be cleared
// meanwhile. With 2 written and 5 received, it writes 0003 to 0005.
void recordUntil(const HttpStub& stub, const std::string& dir, const volatile std::sig_atomic_t& stop) {
    size_t written = 0;
    while (!stop) {
        // The short deadline lets the loop look at stop again, since the flag changes without
        // signalling changed_.
        stub.waitForRequests(written + 1, std::chrono::milliseconds(200));
        const auto all = stub.received();
        for (; written < all.size(); ++written) recordRequest(dir, written + 1, all[written]);
    }
}

// ---- test certificates -------------------------------------------------------------------------

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// The command's own output is discarded, so the error text holds only the status and the command.
// error may be null.
bool runQuiet(const std::string& command, std::string* error) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    if (rc != 0 && error) *error = "failed (" + std::to_string(rc) + "): " + command;
    return rc == 0;
}

} // namespace

// Fills in the paths before doing any work, so they are set even when it returns false. The folder
// must already exist; an empty name means the current one.
bool makeTestCertificates(const std::string& dir, TestCertificates& out, std::string* error) {
    const std::string d = dir.empty() ? std::string(".") : dir;
    out.caFile = d + "/ca.pem";
    out.certFile = d + "/server.pem";
    out.keyFile = d + "/server.key";
    const std::string caKey = d + "/ca.key", csr = d + "/server.csr", ext = d + "/server.ext";
    {
        // The inner block closes this file, and so flushes it, before openssl reads it.
        std::ofstream e(ext);
        e << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
             "basicConstraints=CA:FALSE\n"
             "keyUsage=digitalSignature,keyEncipherment\n"
             "extendedKeyUsage=serverAuth\n";
        if (!e) {
            if (error) *error = "cannot write " + ext;
            return false;
        }
    }
    const std::string q = "openssl ";
    // Each step needs the files of the one before: the CA, then the server key and request, then
    // the signed certificate. The && chain stops at the first failure. Certificates last two days,
    // so they must be made afresh rather than stored.
    return runQuiet(q + "req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Talvo test CA' -keyout " +
                        shellQuote(caKey) + " -out " + shellQuote(out.caFile),
                    error) &&
           runQuiet(q + "req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout " + shellQuote(out.keyFile) +
                        " -out " + shellQuote(csr),
                    error) &&
           runQuiet(q + "x509 -req -in " + shellQuote(csr) + " -CA " + shellQuote(out.caFile) + " -CAkey " +
                        shellQuote(caKey) + " -CAcreateserial -days 2 -extfile " + shellQuote(ext) + " -out " +
                        shellQuote(out.certFile),
                    error);
}

} // namespace stubs
