// Direct reads and writes, past the page cache: what the file system asks of them.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "shared/deskryptor.h"
#include "shared/zwalniacz.h"

namespace zimbrel::platforma {

// The least a file or stretch must hold for direct access to be worth its second descriptor
// (and, for reading, its second thread).
constexpr std::int64_t najmniejBezposrednio = std::int64_t{8} << 20;

// The alignment that direct reads and writes of the open file `uchwyt` need for their offsets,
// lengths and buffers, never below the page size (so that a direct stretch never shares a
// page with bytes written through the cache); 0 when the file system does not serve them.
std::int64_t wyrownanieBezposrednie(int uchwyt);

// A second descriptor of the open file `uchwyt`, with `tryb` (O_RDONLY or O_WRONLY) and direct
// access; not open when the system refuses.
Deskryptor otworzBezposrednio(int uchwyt, int tryb);

// A buffer of `ile` bytes at an address aligned to `wyrownanie`; null when there is no memory.
using BuforBezposredni = Uchwyt<unsigned char, std::free>;
BuforBezposredni buforBezposredni(std::int64_t wyrownanie, std::int64_t ile);

}  // namespace zimbrel::platforma
