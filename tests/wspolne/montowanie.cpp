/*
 * Mounts a size-limited tmpfs over an existing folder and detaches it on destruction, but only if
 * the mount succeeded, so a failed object leaves other mounts on that folder alone.
 */
#include "tests/wspolne/montowanie.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zimbrel::testy {

Montowanie::Montowanie(std::string folder, std::int64_t bajty) : folder_(std::move(folder)) {
    if (::geteuid() != 0) {
        blad = "tmpfs mounts need root";
        return;
    }
    std::string opcje = "size=" + std::to_string(bajty) + ",mode=0755";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, opcje.c_str()) != 0) {
        blad = std::string("mount: ") + std::strerror(errno);
        return;
    }
    zamontowany_ = true;
}

Montowanie::~Montowanie() {
    if (zamontowany_) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool Montowanie::zmien(std::int64_t bajty, bool tylkoOdczyt) {
    std::string opcje = "size=" + std::to_string(bajty);
    // MS_REMOUNT changes the mounted tmpfs in place, so its files stay; the kernel refuses a size
    // below what they already use.
    unsigned long flagi = MS_REMOUNT | (tylkoOdczyt ? MS_RDONLY : 0);
    return ::mount("tmpfs", folder_.c_str(), "tmpfs", flagi, opcje.c_str()) == 0;
}

}  // namespace zimbrel::testy
