// The webhook endpoint as the demo and manual tests need it: an HTTP or HTTPS server on
// 127.0.0.1 that takes the documents the reception posts and answers as told.
//
//   webhook_stub [--port N] [--tls DIR] [--mode MODE] [--message TEXT] [--delay-ms N]
//                [--record DIR]
//
//   --port     port on 127.0.0.1 (default 8092)
//   --tls      serve HTTPS: a throw-away CA and a server certificate for 127.0.0.1 and
//              localhost are made in DIR with openssl (DIR/ca.pem is the CA to trust: the
//              workstation setting [http] ca_file or TALVO_CA_FILE)
//   --mode     ok          200 {"status":"OK","message":"<message>"}         (default)
//              mensagem    200 {"status":"OK","mensagem":"<message>"}
//              rejected    200 {"status":"Erro","message":"<message>"}
//              forbidden   403 with an empty body
//              server-error  500 {"status":"Erro","message":"<message>"}
//              no-shape    200 {"resultado":"gravado"}
//              slow        waits --delay-ms (default 130000), then answers as "ok"
//              refused     listens nowhere: every post finds the port closed
//   --message  text of "message" (default "Recebido")
//   --record   folder that receives each request (NNNN.body, NNNN.txt; the Authorization
//              value is not kept)
// Runs until interrupted (SIGINT, SIGTERM).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tools/stubs/HttpStub.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

int usage() {
    std::fprintf(stderr, "usage: webhook_stub [--port N] [--tls DIR] [--mode ok|mensagem|rejected|forbidden|"
                         "server-error|no-shape|slow|refused]\n"
                         "       [--message TEXT] [--delay-ms N] [--record DIR]\n");
    return 2;
}

std::string answerBody(const char* status, const char* member, const std::string& message) {
    nlohmann::ordered_json j;
    j["status"] = status;
    j[member] = message;
    return j.dump();
}

} // namespace

int main(int argc, char** argv) {
    std::string portText = "8092", delayMs = "130000";
    std::string mode = "ok", message = "Recebido", record, tlsDir;
    if (!stubs::readOptions(argc, argv,
                            {{"--port", &portText},
                             {"--tls", &tlsDir},
                             {"--mode", &mode},
                             {"--message", &message},
                             {"--delay-ms", &delayMs},
                             {"--record", &record}}))
        return usage();
    const int port = std::atoi(portText.c_str());

    stubs::Answer answer = stubs::Answer::json(200, answerBody("OK", "message", message));
    if (mode == "mensagem")
        answer.body = answerBody("OK", "mensagem", message);
    else if (mode == "rejected")
        answer.body = answerBody("Erro", "message", message);
    else if (mode == "forbidden")
        answer = stubs::Answer::json(403, "");
    else if (mode == "server-error")
        answer = stubs::Answer::json(500, answerBody("Erro", "message", message));
    else if (mode == "no-shape")
        answer.body = "{\"resultado\":\"gravado\"}";
    else if (mode == "slow")
        answer.delay = std::chrono::milliseconds(std::atol(delayMs.c_str()));
    else if (mode != "ok" && mode != "refused")
        return usage();

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (mode == "refused") {
        std::printf("webhook_stub: not listening; posts to 127.0.0.1:%d are refused\n", port);
        std::fflush(stdout);
        while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return 0;
    }

    stubs::HttpStub stub;
    stub.setDefaultAnswer(answer);
    bool listening = false;
    if (!tlsDir.empty()) {
        stubs::TestCertificates certs;
        std::string error;
        if (!stubs::makeTestCertificates(tlsDir, certs, &error)) {
            std::fprintf(stderr, "webhook_stub: %s\n", error.c_str());
            return 1;
        }
        listening = stub.startTls(certs.certFile, certs.keyFile, "127.0.0.1", port);
        if (listening) std::printf("webhook_stub: trust %s\n", certs.caFile.c_str());
    } else {
        listening = stub.start("127.0.0.1", port);
    }
    if (!listening) {
        std::fprintf(stderr, "webhook_stub: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("webhook_stub: listening on %s://127.0.0.1:%d (mode %s)\n", tlsDir.empty() ? "http" : "https",
                stub.port(), mode.c_str());
    std::fflush(stdout);

    stubs::recordUntil(stub, record, g_stop);
    stub.stop();
    return 0;
}
