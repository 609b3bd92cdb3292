// An X display where no server is, held for one test: a display number above those servers
// pick, whose abstract socket ("@/tmp/.X11-unix/XN") the test process binds and never listens
// on. Clients are refused, and no X server can take the number while the object lives.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

namespace zimbrel::testy {

class EkranBezSerwera {
  public:
    EkranBezSerwera() {
        for (int n = 1000; n < 2000 && fd_ < 0; ++n) {
            const std::string gniazdo = "/tmp/.X11-unix/X" + std::to_string(n);
            std::error_code e;
            if (std::filesystem::exists(gniazdo, e) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock", e))
                continue;
            int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::memcpy(a.sun_path + 1, gniazdo.data(), gniazdo.size());
            auto dlugosc =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + gniazdo.size());
            if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), dlugosc) == 0) {
                fd_ = s;
                ekran_ = ":" + std::to_string(n);
            } else if (s >= 0) {
                ::close(s);
            }
        }
    }
    ~EkranBezSerwera() {
        if (fd_ >= 0) ::close(fd_);
    }
    EkranBezSerwera(const EkranBezSerwera&) = delete;
    EkranBezSerwera& operator=(const EkranBezSerwera&) = delete;

    // ":N", empty when no number could be held.
    const std::string& ekran() const { return ekran_; }

  private:
    int fd_ = -1;
    std::string ekran_;
};

}  // namespace zimbrel::testy
