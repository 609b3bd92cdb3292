/*
 * Runs bindfs as a child and waits until the device number of the target changes, which shows that
 * the mount is up. Teardown unmounts first and then stops the child.
 */
#include "tests/wspolne/montowanie_fuse.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zimbrel::testy {
namespace {

// The device of `sciezka`, 0 when it cannot be asked.
dev_t urzadzenie(const std::string& sciezka) {
    struct stat st {};
    return ::stat(sciezka.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

MontowanieBindfs::MontowanieBindfs(const std::string& zrodlo, std::string cel)
    : cel_(std::move(cel)) {
    if (::geteuid() != 0) {
        blad = "FUSE mounts here need root";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        blad = std::string("/dev/fuse: ") + std::strerror(errno);
        return;
    }
    Uruchomienie u;
    // `-f` keeps bindfs in the foreground; if it went to the background, the child would end and
    // `dziala` would take that for a failure.
    u.argumenty = {"bindfs", "-f", "--no-allow-other", zrodlo, cel_};
    u.szukajWSciezce = true;
    u.sygnalOsierocenia = SIGTERM;
    bindfs_ = std::make_unique<ProcesPotomny>(u);
    const dev_t przed = urzadzenie(cel_);
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < koniec) {
        // Checked on each round, so an early exit is reported within about 20 ms and not after the
        // full 10 s.
        if (!bindfs_->dziala()) {
            blad = "bindfs ended at once (is it installed?)";
            return;
        }
        if (urzadzenie(cel_) != przed) {
            zamontowany_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    blad = "bindfs did not mount within 10 s";
}

MontowanieBindfs::~MontowanieBindfs() {
    // Detaching lets bindfs finish by itself; SIGTERM, then SIGKILL after 5 s, cover one that does
    // not.
    if (zamontowany_) ::umount2(cel_.c_str(), MNT_DETACH);
    if (bindfs_) bindfs_->zatrzymaj(SIGTERM, std::chrono::seconds(5));
}

}  // namespace zimbrel::testy
