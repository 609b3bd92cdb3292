// The owner of one open file descriptor.
#pragma once

#include <unistd.h>

#include <utility>

namespace zimbrel {

// Closes its descriptor when it goes out of scope; -1 owns nothing. Move-only.
class Deskryptor {
  public:
    Deskryptor() = default;
    explicit Deskryptor(int fd) : fd_(fd) {}
    ~Deskryptor() { zamknij(); }
    Deskryptor(Deskryptor&& inny) noexcept : fd_(std::exchange(inny.fd_, -1)) {}
    Deskryptor& operator=(Deskryptor&& inny) noexcept {
        if (this != &inny) {
            zamknij();
            fd_ = std::exchange(inny.fd_, -1);
        }
        return *this;
    }
    Deskryptor(const Deskryptor&) = delete;
    Deskryptor& operator=(const Deskryptor&) = delete;

    int fd() const { return fd_; }
    bool otwarty() const { return fd_ >= 0; }

    // Gives up ownership: the caller closes the returned descriptor.
    int oddaj() { return std::exchange(fd_, -1); }

    // Closes now; a failure to close is ignored.
    void zamknij() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

}  // namespace zimbrel
