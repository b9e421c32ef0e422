// A small HTTP server on 127.0.0.1 for tests of web requests: it answers every request with the
// configured status and body, counts what it served, and can be stopped so its port refuses. For
// network faults it can also answer with bytes that are not HTTP at all, or accept and never answer.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dl::test {

class LocalHttpServer {
public:
    LocalHttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer() { stop(); }

    // Closes the listening socket: from now on the port refuses connections.
    void stop() {
        if (stopping_.exchange(true)) return;
        thread_.join();
        ::close(fd_);
        for (int c : held_) ::close(c);
        held_.clear();
    }

    enum class Mode {
        Answer,   // the configured status and body
        Garbage,  // bytes that are no HTTP answer, then the connection closes
        Silent,   // the request is read, the connection stays open and nothing is ever sent
    };
    std::atomic<Mode> mode{Mode::Answer};

    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int hits() const { return hits_; }

    void respond(int status, std::string body = {}) {
        std::lock_guard lock(m_);
        status_ = status;
        body_ = std::move(body);
    }
    std::atomic<int> delayMs{0};

    // A port that nothing listens on.
    static int closedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            if (int d = delayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(d));
            const Mode m = mode.load();
            if (m == Mode::Silent) {
                held_.push_back(c);  // closed by stop()
                ++hits_;
                continue;
            }
            if (m == Mode::Garbage) {
                static const char noise[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not an answer \xff\xfe\r\n\r\n";
                ::send(c, noise, sizeof noise - 1, MSG_NOSIGNAL);
                ::close(c);
                ++hits_;
                continue;
            }
            int status;
            std::string body;
            {
                std::lock_guard lock(m_);
                status = status_;
                body = body_;
            }
            std::string answer = "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(c);
            ++hits_;
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> hits_{0};
    std::mutex m_;
    int status_ = 200;
    std::string body_;
    std::vector<int> held_;  // connections of Mode::Silent; only the serving thread adds to it before stop()
    std::thread thread_;
};

}  // namespace dl::test
