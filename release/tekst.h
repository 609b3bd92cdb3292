// Reading the server's texts: UTF-8 checks, lines, words and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zimbrel {

// True when `dane` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool poprawneUtf8(std::string_view dane);

// The lines of `tekst` split at LF, empty ones dropped. The views point into `tekst`.
std::vector<std::string_view> niepusteLinie(std::string_view tekst);

// The words of `linia`, separated by runs of spaces (U+0020 only; a tab is part of a word).
std::vector<std::string_view> slowa(std::string_view linia);

// The same words, at most `najwiecej` of them stored into `wynik`: their count, or
// `najwiecej` + 1 when the line has more. Allocates nothing.
std::size_t slowa(std::string_view linia, std::string_view* wynik, std::size_t najwiecej);

// `tekst` (valid UTF-8) without Unicode white space and line breaks at either end.
std::string_view przytnij(std::string_view tekst);

// An optional "+" or "-", then one or more ASCII digits and nothing else, within 64 bits.
std::optional<std::int64_t> liczba(std::string_view slowo);

}  // namespace zimbrel
