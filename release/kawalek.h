// A chunk of content as the server stores it, and its unpacking.
#pragma once

#include <cstdint>
#include <functional>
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

// The same unpacking, the plain bytes handed to `kawalek` in order in pieces of at most 1 MiB
// instead of held whole. True when `rozpakuj` would give bytes: every frame whole, nothing
// after the last, exactly `ile` bytes in all (an empty input is 0 bytes). False as soon as
// that fails or `kawalek` returns false; pieces handed on before then are not taken back.
bool rozpakujPoKawalku(std::string_view spakowane, std::int64_t ile,
                       const std::function<bool(std::string_view)>& kawalek);

}  // namespace zimbrel
