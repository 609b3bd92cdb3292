// A chunk of content as the server stores it, and its unpacking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/skrot_bajty.h"

namespace zimbrel {

// A value record: digest of the plain content, plain length, packed length (0 or less: stored
// plain).
struct Kawalek {
    Skrot sha;
    std::int64_t ile = 0;
    std::int64_t spakowane = 0;

    friend bool operator==(const Kawalek&, const Kawalek&) = default;
};

// Unpacks one zstd frame into exactly `ile` bytes; nothing on any error or another length.
std::optional<std::string> rozpakuj(std::string_view spakowane, std::int64_t ile);

}  // namespace zimbrel
