// The transfer figures under the progress bar while the game downloads.
#pragma once

#include <QString>
#include <cstdint>

namespace zimbrel {

// "D z T MB" (Polish) or "D of T MB" (English), megabytes of 1 048 576 bytes with one decimal
// (rounded as "%.1f", "." in English and "," in Polish, whatever the locale); ", S MB/s" follows
// when `szybkosc` exceeds 10000 bytes/s.
QString tekstTransferu(std::int64_t zrobione, std::int64_t razem, double szybkosc, bool poPolsku);

}  // namespace zimbrel
