#pragma once
// One HTTP client over libcurl for every peer the module talks to.
//
// A request names its method, URL, headers and body; the answer carries the status, the
// headers and the body whatever the status is (a 404 or a 500 is an answer, not a failure).
// Failures to get an answer at all (no connection, a timeout, a certificate that does not
// verify, a connection dropped mid-answer) raise HttpError with a message a person can
// read. Neither the password nor the Authorization header ever appears in a message.
//
// Settings:
//   Basic authentication   user and password, sent with the first request
//   proxy                  host and port: the connection goes to the proxy and the request
//                          line carries the full URL ("PUT http://host/path HTTP/1.1")
//   timeouts               connect; read: the longest time without a byte going either way
//                          (checked about once a second); and the deadline: the longest the
//                          whole request may take, connecting included, however the peer
//                          trickles its answer
//   answer size            the largest answer taken (headers and body); a longer one is
//                          refused as soon as it is announced or, when not announced, as soon
//                          as it has run past the limit
//   TLS                    certificates always verified, against the system's store or the
//                          CA file given
// Only http and https URLs are accepted; redirects are not followed; proxies named by the
// environment are never used.
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body;
};

struct HttpResponse {
    long status = 0;
    Headers headers;
    std::string body;
    // The value of the first header of that name (any case), "" when absent.
    std::string header(std::string_view name) const;
    bool success() const { return status >= 200 && status < 300; }
};

struct HttpSettings {
    std::string user; // Basic authentication when not empty
    std::string password;
    std::string proxyHost; // "127.0.0.1" or "http://127.0.0.1"; empty: no proxy
    int proxyPort = 0;
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds readTimeout{120000};
    std::chrono::milliseconds deadline{120000};
    std::size_t maxAnswerBytes = 16u << 20;
    std::string caFile;  // PEM file of trusted CAs; empty: the system's store
    bool http11 = false; // HTTP/1.1 only, also over TLS (no HTTP/2 offered)
};

class HttpError : public std::runtime_error {
public:
    enum class Kind { Connect, Timeout, Tls, Dropped, InvalidRequest, TooLarge, Other };
    HttpError(Kind kind, int curlCode, const std::string& message)
        : std::runtime_error(message), kind_(kind), curlCode_(curlCode) {}
    Kind kind() const noexcept { return kind_; }
    int curlCode() const noexcept { return curlCode_; }

private:
    Kind kind_;
    int curlCode_;
};

// The URL as it may be shown: without user and password.
std::string urlForDisplay(std::string_view url);

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpSettings& settings() { return settings_; }
    const HttpSettings& settings() const { return settings_; }

    // Sends the request and waits for the whole answer. Throws HttpError. One client keeps
    // its connection (and TLS session) open between requests to the same host.
    HttpResponse send(const HttpRequest& request);
    // Opens the connection a request to `url` would use (the TCP connection, and for https
    // the TLS handshake with the certificate and the name checked) and closes it again:
    // nothing is sent. For a setup check that must not hand the peer any data. Throws
    // HttpError as send() does.
    void connectOnly(const std::string& url);

private:
    HttpSettings settings_;
    void* curl_ = nullptr;
};

} // namespace net
