// A private X server (Xvfb) for one test: on a display number it picks itself, for local
// connections only, stopped with the test and also when the test process dies.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zimbrel::testy {

class SerwerX {
  public:
    // Starts Xvfb and waits up to 20 s until it accepts connections.
    SerwerX() {
        int rura[2];
        if (::pipe2(rura, O_CLOEXEC) != 0) return;
        std::string fd = std::to_string(rura[1]);
        pid_t rodzic = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != rodzic) ::_exit(127);
            ::fcntl(rura[1], F_SETFD, 0);  // the display number comes back through it
            int pustka = ::open("/dev/null", O_RDWR);
            for (int s = 0; s < 3; ++s) ::dup2(pustka, s);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                     "-screen", "0", "1280x800x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(rura[1]);
        std::string numer;
        pollfd p{rura[0], POLLIN, 0};
        while (pid_ > 0 && ::poll(&p, 1, 20000) == 1) {
            char z;
            if (::read(rura[0], &z, 1) != 1 || z == '\n') break;
            numer += z;
        }
        ::close(rura[0]);
        if (!numer.empty()) ekran_ = ":" + numer;
    }
    ~SerwerX() { zatrzymaj(); }
    SerwerX(const SerwerX&) = delete;
    SerwerX& operator=(const SerwerX&) = delete;

    // ":N", empty when the server did not start.
    const std::string& ekran() const { return ekran_; }

    void zatrzymaj() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    std::string ekran_;
};

}  // namespace zimbrel::testy
