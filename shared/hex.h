// Lowercase hexadecimal text of bytes, both ways.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zimbrel {

// Two lowercase hexadecimal characters for every byte of `dane`, in order.
std::string naHex(std::string_view dane);

// Exactly `n` bytes from 2n lowercase hexadecimal characters; nothing otherwise.
std::optional<std::string> zHex(std::string_view tekst, std::size_t n);

// True when `zHex(tekst, n)` would give bytes; allocates nothing.
bool poprawnyHex(std::string_view tekst, std::size_t n);

}  // namespace zimbrel
