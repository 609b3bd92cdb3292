// A private X server (Xvfb) for one test: on a display number it picks itself, for local
// connections only, stopped with the test and also when the test process dies.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/wspolne/proces_potomny.h"

namespace zimbrel::testy {

class SerwerX {
  public:
    // Starts Xvfb and waits up to 20 s until it accepts connections.
    SerwerX() {
        int rura[2];
        if (::pipe2(rura, O_CLOEXEC) != 0) return;
        Uruchomienie u;
        // The display number comes back through the pipe, descriptor 3 of the server.
        u.argumenty = {"Xvfb",     "-displayfd", "3", "-nolisten",  "tcp",
                       "-noreset", "-screen",    "0", "1280x800x24"};
        u.szukajWSciezce = true;
        u.przekazane = {rura[1]};
        u.sygnalOsierocenia = SIGTERM;
        proces_ = std::make_unique<ProcesPotomny>(u);
        ::close(rura[1]);
        std::string numer;
        pollfd p{rura[0], POLLIN, 0};
        while (proces_->uruchomiony() && ::poll(&p, 1, 20000) == 1) {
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
        if (proces_) proces_->zatrzymaj(SIGTERM, std::chrono::seconds(10));
        proces_.reset();
    }

  private:
    std::unique_ptr<ProcesPotomny> proces_;
    std::string ekran_;
};

}  // namespace zimbrel::testy
