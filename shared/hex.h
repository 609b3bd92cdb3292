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

// The `n` bytes of 2n lowercase hexadecimal characters written to `cel`; false (with `cel`
// unspecified) for any other text. Allocates nothing.
bool zHexDo(std::string_view tekst, unsigned char* cel, std::size_t n);

// Writes two lowercase hexadecimal characters for each of the `n` bytes at `dane` to `cel`.
void naHexDo(const unsigned char* dane, std::size_t n, char* cel);

// True when `zHex(tekst, n)` would give bytes; allocates nothing.
bool poprawnyHex(std::string_view tekst, std::size_t n);

}  // namespace zimbrel
