// SHA-256 digests as 64 lowercase hexadecimal characters; the empty text means no digest.
#pragma once

#include <span>
#include <string>

#include "shared/zatrzymanie.h"

namespace zimbrel {

// The digest text of `dane`.
std::string skrotDanych(std::span<const unsigned char> dane);
std::string skrotDanych(std::string_view dane);

// The digest text of the file at `sciezka`, read in 1 MiB blocks (each in 64 KiB pieces) in
// constant memory.
// Empty when the file does not open, or when `stop` is given and its flag is raised before the
// first block or after any block. A read error ends the loop: the result is then the digest
// of the bytes read before it.
std::string skrotPliku(const std::string& sciezka, const Zatrzymanie* stop = nullptr);

}  // namespace zimbrel
