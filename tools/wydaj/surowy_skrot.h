// A SHA-256 digest held as its 32 bytes: what a publishing run keeps for every file and chunk
// until the manifest is laid out, at half the size of the text and with no allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zimbrel {

struct SurowySkrot {
    std::array<unsigned char, 32> bajty{};

    // The digest that the 64 lowercase hexadecimal characters `tekst` write; nothing otherwise.
    static std::optional<SurowySkrot> zTekstu(std::string_view tekst);
    // Its 64 lowercase hexadecimal characters, as manifests and the store's names write it.
    std::string tekst() const;
    // Appends `tekst()` to `cel`.
    void dopisz(std::string& cel) const;

    friend bool operator==(const SurowySkrot&, const SurowySkrot&) = default;
};

// For hash tables: the first bytes of a digest are as good as any hash of it.
struct HashSkrotu {
    std::size_t operator()(const SurowySkrot& s) const noexcept {
        std::size_t h;
        std::memcpy(&h, s.bajty.data(), sizeof h);
        return h;
    }
};

}  // namespace zimbrel
