// A SHA-256 digest held as its 32 bytes: a quarter of the room its text takes, no heap.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zimbrel {

// A value record. All zero bytes stand for "no digest" (the empty digest text); SHA-256 gives
// no such value for any input.
struct Skrot {
    std::array<unsigned char, 32> bajty{};

    Skrot() = default;
    // From a digest text: 64 lowercase hexadecimal characters; any other text, the empty one
    // included, gives no digest. Readers that must refuse a bad text check it with
    // `poprawnyHex` first.
    Skrot(std::string_view tekst);  // NOLINT(google-explicit-constructor): digest texts convert
    Skrot(const char* tekst) : Skrot(std::string_view(tekst)) {}
    Skrot(const std::string& tekst) : Skrot(std::string_view(tekst)) {}

    // True for "no digest".
    bool pusty() const;
    // The digest text: 64 lowercase hexadecimal characters, or empty for no digest.
    std::string hex() const;
    // Writes the 64 characters of the digest text to `cel` (no digest: 64 zeros).
    void hexDo(char* cel) const;
    // Appends those 64 characters to `cel`.
    void dopiszHex(std::string& cel) const {
        cel.resize(cel.size() + 64);
        hexDo(cel.data() + cel.size() - 64);
    }

    friend bool operator==(const Skrot&, const Skrot&) = default;
    // The order of the digest texts.
    friend bool operator<(const Skrot& a, const Skrot& b) { return a.bajty < b.bajty; }
    // Equal to a digest text when that text is exactly this digest's (no digest: the empty text).
    friend bool operator==(const Skrot& s, std::string_view tekst);
    friend bool operator==(const Skrot& s, const std::string& tekst) {
        return s == std::string_view(tekst);
    }
    friend bool operator==(const Skrot& s, const char* tekst) {
        return s == std::string_view(tekst);
    }
};

// For unordered containers: the digest's bytes are already uniform.
struct HashSkrotu {
    std::size_t operator()(const Skrot& s) const;
};

}  // namespace zimbrel
