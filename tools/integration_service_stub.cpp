// The plant's integration service as the demo and manual tests need it: an HTTP server on
// 127.0.0.1 that takes the documents the reception sends (the client reaches it as its proxy,
// with the full URL in the request line) and answers as told on the command line.
//
//   integration_service_stub [--port N] [--mode MODE] [--status TEXT] [--http-status N]
//                            [--delay-ms N] [--record DIR]
//
//   --port       port on 127.0.0.1 (default 8091, the demo's configured address)
//   --mode       ok        200 {"result":1,"status":"<status>"}           (default)
//                rejected  200 {"result":0,"status":"<status>"}
//                http-error  <http-status> (default 500) with {"status":"<status>"} as body
//                empty     200 with an empty body
//                not-json  200 with an HTML page
//                slow      waits --delay-ms (default 130000) and then answers as "ok"
//                drop      sends status line and headers, then closes the connection
//   --status     text of "status" (default "OK")
//   --record     folder that receives each request: NNNN.body (the body, byte for byte) and
//                NNNN.txt (method, target and headers; the Authorization value is not kept)
// Runs until interrupted (SIGINT, SIGTERM).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/stubs/HttpStub.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

std::string jsonText(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

int usage() {
    std::fprintf(stderr,
                 "usage: integration_service_stub [--port N] [--mode ok|rejected|http-error|empty|not-json|slow|drop]\n"
                 "       [--status TEXT] [--http-status N] [--delay-ms N] [--record DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string portText = "8091", httpStatus = "500", delayMs = "130000";
    std::string mode = "ok", status = "OK", record;
    if (!stubs::readOptions(argc, argv,
                            {{"--port", &portText},
                             {"--mode", &mode},
                             {"--status", &status},
                             {"--http-status", &httpStatus},
                             {"--delay-ms", &delayMs},
                             {"--record", &record}}))
        return usage();
    const int port = std::atoi(portText.c_str());

    stubs::Answer answer = stubs::Answer::json(200, "{\"result\":1,\"status\":" + jsonText(status) + "}");
    if (mode == "rejected")
        answer.body = "{\"result\":0,\"status\":" + jsonText(status) + "}";
    else if (mode == "http-error")
        answer = stubs::Answer::json(std::atoi(httpStatus.c_str()), "{\"status\":" + jsonText(status) + "}");
    else if (mode == "empty")
        answer.body.clear();
    else if (mode == "not-json")
        answer = stubs::Answer{200, "<html><body>Service unavailable</body></html>", "text/html"};
    else if (mode == "slow")
        answer.delay = std::chrono::milliseconds(std::atol(delayMs.c_str()));
    else if (mode == "drop")
        answer.drop = true;
    else if (mode != "ok")
        return usage();

    stubs::HttpStub stub;
    stub.setDefaultAnswer(answer);
    if (!stub.start("127.0.0.1", port)) {
        std::fprintf(stderr, "integration_service_stub: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("integration_service_stub: listening on 127.0.0.1:%d (mode %s)\n", stub.port(), mode.c_str());
    std::fflush(stdout);

    stubs::recordUntil(stub, record, g_stop);
    stub.stop();
    return 0;
}
