// A folder shown again through bindfs, a FUSE file system that cannot exchange two entries.
#pragma once

#include <memory>
#include <string>

#include "tests/wspolne/proces_potomny.h"

namespace zimbrel::testy {

// `zrodlo` mounted at `cel` by a bindfs run in the foreground as this test's child, for one
// test; unmounted (lazily) at the end, and the child ends with it or with the test process.
// `blad` says why it could not be mounted (no bindfs, no /dev/fuse, not root).
class MontowanieBindfs {
  public:
    MontowanieBindfs(const std::string& zrodlo, std::string cel);
    ~MontowanieBindfs();
    MontowanieBindfs(const MontowanieBindfs&) = delete;
    MontowanieBindfs& operator=(const MontowanieBindfs&) = delete;

    bool dziala() const { return zamontowany_; }
    std::string blad;

  private:
    std::string cel_;
    std::unique_ptr<ProcesPotomny> bindfs_;
    bool zamontowany_ = false;
};

}  // namespace zimbrel::testy
