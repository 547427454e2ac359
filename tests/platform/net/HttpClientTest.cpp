// The HTTP client against a real server on 127.0.0.1: methods, bodies and headers as sent,
// Basic authentication, the proxy form of the request line, answers of any status, the
// failures (refused, timeout, dropped, certificate), the limits a peer cannot stretch (the
// deadline of a trickled answer, the size of a huge one), and that no secret reaches a
// message.
#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdlib>
#include <string>

#include "platform/net/HttpClient.h"
#include "tools/stubs/HttpStub.h"

namespace HttpClientTest {

using namespace std::chrono_literals;

namespace {

// Sends requests with HttpClient to a stub server on the local machine, then checks both ends: the
// response or HttpError the client gives, and the request the stub recorded. A test sets a default
// answer or queues one before sending, and clears the recorded requests where it counts them in a
// loop. The settings go in when a client is built, so tests that vary them build a new client for
// each case. The TLS test stands outside the fixture because it needs a server with its own
// certificates.
std::string basic(const std::string& user, const std::string& password) {
    return "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start());
        // The port is known only after the stub has started, so the base address is built here.
        base_ = "http://127.0.0.1:" + std::to_string(stub_.port());
    }
    stubs::HttpStub stub_;
    std::string base_;
};

} // namespace

TEST_F(HttpClientTest, SendsMethodBodyAndHeadersAsGiven) {
    stub_.setDefaultAnswer(stubs::Answer::json(200, "{\"ok\":true}"));
    // Line breaks and UTF-8 letters in the body show whether the client sends the bytes unchanged.
    const std::string body = "{\r\n  \"nome\":\"São João\"\r\n}";
    struct {
        const char* method;
        bool withBody;
    } const casos[] = {{"GET", false}, {"POST", true}, {"PUT", true}, {"DELETE", true}, {"PATCH", true}};
    net::HttpClient client;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.method);
        // Forgets the previous method's request, so that exactly one is expected below.
        stub_.clearReceived();
        net::HttpRequest req{c.method,
                             base_ + "/api/x?a=1",
                             {{"Content-Type", "application/json"}, {"X-Lote", "7"}},
                             c.withBody ? body : std::string()};
        const net::HttpResponse r = client.send(req);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "{\"ok\":true}");
        EXPECT_EQ(r.header("content-type"), "application/json");
        const auto got = stub_.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].method, c.method);
        EXPECT_EQ(got[0].target, "/api/x?a=1");
        EXPECT_EQ(got[0].body, c.withBody ? body : "");
        EXPECT_EQ(got[0].header("X-Lote"), "7");
        // A header that was not sent reads as an empty text. The client must add no Expect of its
        // own, and no Authorization when no user is set.
        EXPECT_EQ(got[0].header("Expect"), "");
        EXPECT_EQ(got[0].header("Authorization"), "");
    }
}

TEST_F(HttpClientTest, BasicAuthenticationGoesWithTheFirstRequest) {
    stub_.setDefaultAnswer(stubs::Answer::json(200, "{}"));
    net::HttpSettings s;
    s.user = "usuario.api";
    // Holds a colon and an @ on purpose: Basic credentials split at the first colon only, so the
    // password's own colon must go through as it is.
    s.password = "s3nh@:com-dois-pontos";
    net::HttpClient client(s);
    client.send({"POST", base_ + "/a", {}, "x"});
    const auto got = stub_.received();
    // One request in all: the credentials go at once, with no first try that waits for a 401.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header("Authorization"), basic("usuario.api", "s3nh@:com-dois-pontos"));
}

TEST_F(HttpClientTest, ThroughAProxyTheRequestLineCarriesTheFullUrl) {
    stub_.setDefaultAnswer(stubs::Answer::json(200, "{\"result\":1}"));
    // The proxy host is accepted with or without a scheme in front.
    for (const std::string host : {"http://127.0.0.1", "127.0.0.1"}) {
        stub_.clearReceived();
        net::HttpSettings s;
        s.proxyHost = host;
        s.proxyPort = stub_.port();
        net::HttpClient client(s);
        // The address has no port and so means port 80, while the stub listens elsewhere; its
        // answer can only have come through the proxy setting.
        const auto r = client.send({"PUT", "http://127.0.0.1/api/recebimento", {}, "{}"});
        EXPECT_EQ(r.body, "{\"result\":1}");
        const auto got = stub_.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].target, "http://127.0.0.1/api/recebimento") << host;
    }
}

TEST_F(HttpClientTest, AnErrorStatusIsAnAnswerWithItsBody) {
    for (int status : {400, 401, 403, 404, 500, 503}) {
        stub_.enqueue(stubs::Answer::json(status, "{\"erro\":" + std::to_string(status) + "}"));
        net::HttpClient client;
        const auto r = client.send({"POST", base_ + "/a", {}, "{}"});
        // An error status does not throw: the caller gets the status and body, and success() tells
        // it apart from a good answer.
        EXPECT_EQ(r.status, status);
        EXPECT_FALSE(r.success());
        EXPECT_EQ(r.body, "{\"erro\":" + std::to_string(status) + "}");
    }
}

TEST_F(HttpClientTest, FailuresBecomeHttpErrorsWithoutSecrets) {
    const std::string senha = "Senha-Muito-Secreta-42";
    stubs::HttpStub fechado;
    ASSERT_TRUE(fechado.start());
    const int portaFechada = fechado.port();
    // Started only to obtain a free port and then stopped, so that nothing listens there and the
    // connection is refused.
    fechado.stop();

    struct Caso {
        const char* nome;
        std::string url;
        stubs::Answer answer;
        net::HttpError::Kind kind;
        const char* trecho;
    };
    stubs::Answer lento = stubs::Answer::json(200, "{}");
    // Longer than the 1 s read timeout set below, so the client gives up first.
    lento.delay = 5s;
    stubs::Answer cai = stubs::Answer::json(200, "{\"result\":1}");
    cai.drop = true;
    const Caso casos[] = {
        {"refused",
         "http://127.0.0.1:" + std::to_string(portaFechada) + "/a",
         {},
         net::HttpError::Kind::Connect,
         "Could not connect"},
        {"timeout", base_ + "/a", lento, net::HttpError::Kind::Timeout, "no answer within 1 s"},
        {"dropped", base_ + "/a", cai, net::HttpError::Kind::Dropped, "Connection dropped"},
        {"scheme", "ftp://127.0.0.1/a", {}, net::HttpError::Kind::InvalidRequest, "Invalid request"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Only cases that reach the stub queue an answer; one queued for the refused port or the
        // ftp address would stay and be served to a later case.
        if (c.url.rfind(base_, 0) == 0) stub_.enqueue(c.answer);
        net::HttpSettings s;
        s.user = "usuario.api";
        s.password = senha;
        s.readTimeout = 1s;
        net::HttpClient client(s);
        // A URL that carries credentials of its own does not show them either.
        std::string url = c.url;
        url.insert(url.find("//") + 2, "fulano:" + senha + "@");
        try {
            client.send({"PUT", url, {{"Content-Type", "application/json"}}, "{}"});
            ADD_FAILURE() << "no failure";
        } catch (const net::HttpError& e) {
            const std::string m = e.what();
            EXPECT_EQ(e.kind(), c.kind) << m;
            EXPECT_NE(m.find(c.trecho), std::string::npos) << m;
            EXPECT_NE(m.find("PUT "), std::string::npos) << m;
            EXPECT_EQ(m.find(senha), std::string::npos) << m;
            // substr(6) cuts off "Basic " and leaves the encoded credentials, which reveal the
            // password as surely as the plain text does.
            EXPECT_EQ(m.find(basic("usuario.api", senha).substr(6)), std::string::npos) << m;
            EXPECT_EQ(m.find("Authorization"), std::string::npos) << m;
        }
    }
}

TEST_F(HttpClientTest, APeerCannotStretchTheDeadlineNorTheSize) {
    const std::string inteira = R"({"status":"OK","message":")" + std::string(200, 'a') + R"("})";
    // One byte every 200 ms keeps the silence timer from ever firing: 50 s in all.
    stubs::Answer gotejada = stubs::Answer::json(200, std::string(250, ' ') + "{}");
    gotejada.trickle = 200ms;
    stubs::Answer enorme = stubs::Answer::json(200, R"({"status":"OK","message":")");
    // The shift makes 400 times 1,048,576 bytes, the length the answer announces, against a limit
    // of 4096.
    enorme.length = std::size_t{400} << 20;
    stubs::Answer enormeEmPartes = enorme;
    // Chunks carry no total length up front, so the limit has to be enforced by counting the bytes
    // as they arrive.
    enormeEmPartes.chunked = true;
    stubs::Answer noLimite = stubs::Answer::json(200, inteira);
    noLimite.chunked = true;
    struct Caso {
        const char* nome;
        stubs::Answer answer;
        net::HttpError::Kind kind; // of the failure; Other: answered
        const char* trecho;
    };
    const Caso casos[] = {
        {"trickled past the deadline", gotejada, net::HttpError::Kind::Timeout, "no complete answer within 2 s"},
        {"400 MB announced", enorme, net::HttpError::Kind::TooLarge, "Answer too large (POST "},
        {"400 MB in chunks", enormeEmPartes, net::HttpError::Kind::TooLarge, "more than 4096 bytes"},
        {"an answer within the limits", noLimite, net::HttpError::Kind::Other, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        stub_.enqueue(c.answer);
        net::HttpSettings s;
        s.readTimeout = 1s;
        // The read timeout limits silence and the deadline limits the whole exchange. A byte every
        // 200 ms keeps within the 1 s of silence, so only these 2 s can end the trickled answer.
        s.deadline = 2s;
        s.maxAnswerBytes = 4096;
        net::HttpClient client(s);
        try {
            const auto r = client.send({"POST", base_ + "/a", {}, "{}"});
            // Reaching this line means the client answered, which is right only for the row marked
            // Other; any other row fails here.
            EXPECT_EQ(c.kind, net::HttpError::Kind::Other) << "answered";
            EXPECT_EQ(r.body, inteira);
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.trecho), std::string::npos) << e.what();
        }
        // The client is usable again after the failure.
        stub_.enqueue(stubs::Answer::json(200, "{}"));
        // The same client sends again after a timeout that used up its 2 s, so the deadline has to
        // start anew with each request.
        EXPECT_EQ(client.send({"POST", base_ + "/a", {}, "{}"}).body, "{}");
    }
}

TEST(HttpClientTls, CertificatesAreVerifiedAgainstTheSystemStoreOrTheCaFile) {
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char modelo[] = "/tmp/talvo-net-XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr);
    const std::string dir = modelo;
    stubs::TestCertificates certs;
    std::string erro;
    ASSERT_TRUE(stubs::makeTestCertificates(dir, certs, &erro)) << erro;
    stubs::HttpStub stub;
    ASSERT_TRUE(stub.startTls(certs.certFile, certs.keyFile));
    stub.setDefaultAnswer(stubs::Answer::json(200, "{\"status\":\"OK\"}"));
    const std::string port = std::to_string(stub.port());

    net::HttpSettings comCa;
    comCa.caFile = certs.caFile;
    // The certificate has to match the host as an address and as a name, so both forms are tried.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        net::HttpClient client(comCa);
        const auto r = client.send({"POST", "https://" + host + ":" + port + "/webhook", {}, "{}"});
        EXPECT_EQ(r.status, 200) << host;
        EXPECT_EQ(r.body, "{\"status\":\"OK\"}");
    }

    // The test CA is not in the system's store: the peer is refused before anything is sent.
    stub.clearReceived();
    net::HttpClient semCa;
    try {
        semCa.send({"POST", "https://127.0.0.1:" + port + "/webhook", {}, "{}"});
        ADD_FAILURE() << "an unknown CA was accepted";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Tls) << e.what();
    }
    // The handshake failed before the request was written, so neither headers nor body reached the
    // unverified peer.
    EXPECT_TRUE(stub.received().empty());
    stub.stop();
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace HttpClientTest
