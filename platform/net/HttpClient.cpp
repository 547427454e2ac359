/*
 * Sends HTTP requests through libcurl and turns transfers that fail into HttpError. send() reuses
 * one easy handle, resets it, sets its options afresh and lends it objects on its own stack: the
 * answer with its byte count, and the clock of the read timeout. The callbacks fill these while
 * curl_easy_perform runs and stop the transfer through their return value; afterwards send() looks
 * at their flags before it trusts libcurl's code. connectOnly() uses a separate handle with the
 * same TLS and proxy settings. A libcurl handle serves one thread at a time, so calls of send() on
 * one client must not overlap.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace net {

namespace {

void globalInit() {
    // Clients may be built on several threads at once; call_once lets one of them initialise
    // libcurl while the others wait.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts keep negative char values away from tolower, which is undefined for
    // them.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct SlistDeleter {
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};

// The answer as it arrives, within its size limit: what would run past it is not taken and
// the transfer stops.
struct Incoming {
    HttpResponse* response = nullptr;
    std::size_t limit = 0;
    // Bytes of header lines and body together, those of interim answers included: onHeader clears
    // their headers but not this count.
    std::size_t taken = 0;
    bool tooLarge = false;

    bool take(std::size_t n) {
        // Written as a subtraction because taken never exceeds limit, whereas taken + n could
        // overflow. With limit 10 and taken 8, 2 more bytes are accepted; 3 are refused and taken
        // stays 8.
        if (n > limit - taken) {
            tooLarge = true;
            return false;
        }
        taken += n;
        return true;
    }
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* in = static_cast<Incoming*>(user);
    // Returning fewer bytes than were handed over makes libcurl end the transfer with a write
    // error; tooLarge then tells send() the real cause.
    if (!in->take(size * n)) return 0;
    in->response->body.append(data, size * n);
    return size * n;
}

// Header lines of the last answer: a status line starts a new answer (after "100 Continue"
// or a proxy's own answer), so only the final one's headers are kept.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* in = static_cast<Incoming*>(user);
    if (!in->take(size * n)) return 0;
    Headers* headers = &in->response->headers;
    std::string_view line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Split at the first colon, so a value with colons of its own stays whole. The blank line
        // that ends the headers has no colon and is passed over.
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        headers->emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * n;
}

// Sorts libcurl's codes for both send() and connectOnly(). Transfers stopped by a callback end up
// as Other here, which is why send() checks the callbacks' flags as well.
HttpError::Kind kindOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::Kind::Connect;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Kind::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR: return HttpError::Kind::Tls;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return HttpError::Kind::Dropped;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::Kind::InvalidRequest;
    case CURLE_FILESIZE_EXCEEDED: return HttpError::Kind::TooLarge;
    default: return HttpError::Kind::Other;
    }
}

const char* kindText(HttpError::Kind k) {
    switch (k) {
    case HttpError::Kind::Connect: return "Could not connect";
    case HttpError::Kind::Timeout: return "Timed out";
    case HttpError::Kind::Tls: return "Secure connection refused";
    case HttpError::Kind::Dropped: return "Connection dropped before the whole answer arrived";
    case HttpError::Kind::InvalidRequest: return "Invalid request";
    case HttpError::Kind::TooLarge: return "Answer too large";
    case HttpError::Kind::Other: break;
    }
    // Reached for Other, which leaves the switch by its break.
    return "HTTP request failed";
}

// The read timeout: the longest time without a byte going either way. libcurl calls this at
// least about once a second while it waits.
struct Silence {
    // Starts when the object is made, just before the transfer, so time spent connecting counts as
    // silence too.
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    curl_off_t down = 0, up = 0;
    std::chrono::milliseconds limit{0};
    bool expired = false;
};

int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* s = static_cast<Silence*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (dlnow != s->down || ulnow != s->up) {
        s->down = dlnow;
        s->up = ulnow;
        s->last = now;
        return 0;
    }
    // With a limit of 120 s and the last byte seen at 10 s, a call at 129 s lets the transfer go
    // on and the first one from 130 s stops it. The non-zero result makes libcurl abort.
    if (now - s->last >= s->limit) {
        s->expired = true;
        return 1;
    }
    return 0;
}

std::string secondsText(std::chrono::milliseconds ms) {
    // 120000 ms reads "120 s", 1500 ms reads "1500 ms".
    if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
    return std::to_string(ms.count()) + " ms";
}

} // namespace

std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) return v;
    return {};
}

std::string urlForDisplay(std::string_view url) {
    globalInit();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    const std::string text(url);
    // The flag lets libcurl take apart URLs with schemes it does not support, so their user and
    // password are removed by the parser as well.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        // Not a URL libcurl reads: drop anything that could be "user:password@".
        const auto at = text.rfind('@');
        // The last @ counts, since a password may hold one: "user:p@ss@host/x" becomes "host/x".
        return at == std::string::npos ? text : text.substr(at + 1);
    }
    // Setting a part to null removes it from the URL.
    curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK || !out) return {};
    // libcurl allocated this text, so it is copied and then released with curl_free.
    std::string r(out);
    curl_free(out);
    return r;
}

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {
    globalInit();
    // A null handle is not reported here; send() throws when it finds one.
    curl_ = curl_easy_init();
}

HttpClient::~HttpClient() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpResponse HttpClient::send(const HttpRequest& request) {
    CURL* c = static_cast<CURL*>(curl_);
    // Upper case makes the comparisons with GET, HEAD and POST below work for "get" or "Post" too,
    // and it is also the form sent.
    const std::string method = upper(request.method.empty() ? std::string("GET") : request.method);
    // Used in the error messages below, hence the display form of the URL and not request.url.
    const std::string where = method + " " + urlForDisplay(request.url);
    if (!c)
        throw HttpError(HttpError::Kind::Other, CURLE_FAILED_INIT, "HTTP request failed (" + where + "): no client");
    // Clears the options of the previous request, among them pointers to that call's locals, but
    // keeps open connections and TLS sessions for reuse.
    curl_easy_reset(c);

    HttpResponse response;
    Incoming incoming;
    incoming.response = &response;
    incoming.limit = settings_.maxAnswerBytes;
    // Starts empty, so a first character other than zero later shows that libcurl wrote a message.
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &incoming);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &incoming);
    // An answer announced longer than the limit is refused before its body is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxAnswerBytes));

    // Timeouts: connecting, the longest silence while waiting for the answer, and the whole
    // request.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeout.count()));
    // libcurl takes 0 here as no deadline, and 0 for the connect timeout as its own default.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.deadline.count()));
    Silence silence;
    silence.limit = settings_.readTimeout;
    // Despite its name this must be off, or libcurl never calls onProgress and the read timeout
    // has no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &silence);

    // TLS: the peer's certificate and name are always checked.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host of the URL.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings_.caFile.c_str());
    if (settings_.http11) curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));

    // An empty proxy turns off the environment's proxies too.
    curl_easy_setopt(c, CURLOPT_PROXY, settings_.proxyHost.c_str());
    // Without a port here, one written in proxyHost applies, or else libcurl's default.
    if (!settings_.proxyHost.empty() && settings_.proxyPort > 0)
        curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(settings_.proxyPort));

    if (!settings_.user.empty() || !settings_.password.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, settings_.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, settings_.password.c_str());
    }

    curl_slist* raw = nullptr;
    // curl_slist_append copies the text, so the temporary string may go at once.
    for (const auto& [name, value] : request.headers) raw = curl_slist_append(raw, (name + ": " + value).c_str());
    // The body goes with the request at once, without waiting for "100 Continue".
    raw = curl_slist_append(raw, "Expect:");
    // libcurl keeps only a pointer to this list, so its owner has to live until the transfer is
    // over.
    std::unique_ptr<curl_slist, SlistDeleter> headers(raw);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // A GET with a body takes the last branch: it is set up like a POST and then given its own
    // method name.
    if (method == "GET" && request.body.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        // The explicit size lets a body contain zero bytes. libcurl does not copy the body, so
        // request must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode rc = curl_easy_perform(c);
    // errbuf ends with this call while the handle lives on, so the handle has to let go of it
    // before either the throw or the return.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK) {
        HttpError::Kind kind = kindOf(rc);
        std::string detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        // The callbacks' flags come first, because a transfer they stopped carries only a general
        // libcurl code.
        if (silence.expired) {
            kind = HttpError::Kind::Timeout;
            detail = "no answer within " + secondsText(settings_.readTimeout);
        } else if (incoming.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            kind = HttpError::Kind::TooLarge;
            detail = "more than " + std::to_string(settings_.maxAnswerBytes) + " bytes";
        } else if (rc == CURLE_OPERATION_TIMEDOUT) {
            // Once connected only the deadline is left to expire; before, the shorter of the two.
            curl_off_t connected = 0;
            curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
            // With a 30 s connect timeout and a 120 s deadline, a timeout before connecting keeps
            // libcurl's own text; with a 10 s deadline it is the deadline that ran out, and the
            // message says so.
            if (connected > 0 || settings_.deadline <= settings_.connectTimeout)
                detail = "no complete answer within " + secondsText(settings_.deadline);
        }
        throw HttpError(kind, static_cast<int>(rc), std::string(kindText(kind)) + " (" + where + "): " + detail);
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

void HttpClient::connectOnly(const std::string& url) {
    const std::string where = "connect " + urlForDisplay(url);
    // Declared before the handle and so destroyed after it: the buffer is still there during the
    // handle's cleanup.
    char errbuf[CURL_ERROR_SIZE] = {};
    // A handle of its own: cleaning it up closes the connection at once, and no connection
    // kept from an earlier request can stand in for a new one.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    CURL* c = handle.get();
    if (!c)
        throw HttpError(HttpError::Kind::Other, CURLE_FAILED_INIT, "HTTP request failed (" + where + "): no client");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl stops once the connection stands, before it would send the request.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    // This limit covers the TLS handshake too; no answer is awaited, so neither the deadline nor
    // the read timeout is set.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings_.caFile.c_str());
    // Has to match the proxy setup in send(), or the check would try a different route from the
    // one requests take.
    curl_easy_setopt(c, CURLOPT_PROXY, settings_.proxyHost.c_str());
    if (!settings_.proxyHost.empty() && settings_.proxyPort > 0)
        curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(settings_.proxyPort));
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // No callbacks are set here, so libcurl's code alone decides the kind.
        const HttpError::Kind kind = kindOf(rc);
        const std::string detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        throw HttpError(kind, static_cast<int>(rc), std::string(kindText(kind)) + " (" + where + "): " + detail);
    }
}

} // namespace net
