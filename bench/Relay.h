#pragma once
// A slow link on the loopback: a relay on 127.0.0.1 that forwards every connection to a server
// and holds each chunk a fixed time in each direction before passing it on (what a distant
// database costs; this kernel has no netem). Chunks queue behind each other without adding
// their delays, as on a real line: a pipeline of statements pays the delay once.
// It also counts the server's answers that followed something the client sent (one per round
// trip on the wire, whatever connection made it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class Relay {
public:
    Relay(int destPort, std::chrono::milliseconds delay) : destPort_(destPort), delay_(delay) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0) return;
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { aceita(); });
    }
    ~Relay() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        ::close(listen_);
        std::lock_guard<std::mutex> l(m_);
        for (auto& c : conexoes_) c->encerra();
        for (auto& c : conexoes_) c->junta();
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return port_; }
    // Server answers that followed client data: round trips seen on the wire.
    long long voltas() const { return voltas_.load(); }

private:
    struct Pedaco {
        std::chrono::steady_clock::time_point quando;
        std::string dados; // empty: the sender closed its side
    };

    // One direction of one connection: a reader that stamps each chunk and a writer that
    // passes it on when its time has come.
    struct Sentido {
        std::mutex m;
        std::condition_variable cv;
        std::deque<Pedaco> fila;
        bool fim = false;
    };

    struct Conexao {
        int cliente = -1, servidor = -1;
        Sentido ida, volta;
        std::atomic<bool> pediu{false};
        std::vector<std::thread> threads;
        void encerra() {
            ::shutdown(cliente, SHUT_RDWR);
            ::shutdown(servidor, SHUT_RDWR);
            for (Sentido* s : {&ida, &volta}) {
                std::lock_guard<std::mutex> l(s->m);
                s->fim = true;
                s->cv.notify_all();
            }
        }
        void junta() {
            for (auto& t : threads)
                if (t.joinable()) t.join();
            ::close(cliente);
            ::close(servidor);
        }
    };

    void aceita() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(destPort_));
            if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(c);
                ::close(s);
                continue;
            }
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto con = std::make_unique<Conexao>();
            con->cliente = c;
            con->servidor = s;
            Conexao* k = con.get();
            k->threads.emplace_back([this, k] { le(k->cliente, k->ida, k, true); });
            k->threads.emplace_back([this, k] { escreve(k->servidor, k->ida); });
            k->threads.emplace_back([this, k] { le(k->servidor, k->volta, k, false); });
            k->threads.emplace_back([this, k] { escreve(k->cliente, k->volta); });
            std::lock_guard<std::mutex> l(m_);
            conexoes_.push_back(std::move(con));
        }
    }

    void le(int fd, Sentido& s, Conexao* k, bool doCliente) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            const auto agora = std::chrono::steady_clock::now();
            std::lock_guard<std::mutex> l(s.m);
            if (n <= 0) {
                s.fila.push_back({agora + delay_, {}});
                s.cv.notify_all();
                return;
            }
            if (doCliente)
                k->pediu = true;
            else if (k->pediu.exchange(false))
                ++voltas_;
            s.fila.push_back({agora + delay_, std::string(buf, static_cast<size_t>(n))});
            s.cv.notify_all();
        }
    }

    static void escreve(int fd, Sentido& s) {
        for (;;) {
            Pedaco p;
            {
                std::unique_lock<std::mutex> l(s.m);
                s.cv.wait(l, [&] { return s.fim || !s.fila.empty(); });
                if (s.fila.empty()) return;
                p = s.fila.front();
                s.fila.pop_front();
            }
            std::this_thread::sleep_until(p.quando);
            if (p.dados.empty()) {
                ::shutdown(fd, SHUT_WR);
                return;
            }
            size_t feito = 0;
            while (feito < p.dados.size()) {
                // a peer gone meanwhile must not end the process with SIGPIPE
                ssize_t n = ::send(fd, p.dados.data() + feito, p.dados.size() - feito, MSG_NOSIGNAL);
                if (n <= 0) return;
                feito += static_cast<size_t>(n);
            }
        }
    }

    int destPort_;
    std::chrono::milliseconds delay_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> voltas_{0};
    std::thread acceptor_;
    std::mutex m_;
    std::vector<std::unique_ptr<Conexao>> conexoes_;
};

} // namespace bench
