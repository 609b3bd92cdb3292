/*
 * Finds a section by name in an ELF file and copies out its bytes. sekcjaPliku reads the
 * identification bytes, settles byte order and class, and hands over to szukaj, instantiated with
 * the 32- or 64-bit structures. Header fields stay in the file's byte order and pass through the
 * Kolejnosc object whenever they are used. Offsets and sizes are checked against the file's size
 * before they lead to an allocation or a read, so a damaged file gives nothing instead of a huge
 * buffer.
 */
#include "platform/sekcje.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "shared/deskryptor.h"

namespace zimbrel::platforma {
namespace {

// Owns one read-only descriptor.
class Plik {
  public:
    explicit Plik(const std::string& sciezka)
        : plik_(::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC)) {}

    bool otwarty() const { return plik_.otwarty(); }

    // A failed fstat gives 0, which sekcjaPliku then rejects as too short.
    std::uint64_t rozmiar() const {
        struct stat st {};
        return ::fstat(plik_.fd(), &st) == 0 && st.st_size > 0
                   ? static_cast<std::uint64_t>(st.st_size)
                   : 0;
    }

    // Reads exactly `ile` bytes at `od`; false on a short read or an error.
    bool czytaj(std::uint64_t od, void* cel, std::size_t ile) const {
        auto* p = static_cast<char*>(cel);
        while (ile > 0) {
            // pread may deliver less than asked, so the loop goes on from where it stopped; 0
            // means the file ended early.
            ssize_t n = ::pread(plik_.fd(), p, ile, static_cast<off_t>(od));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            od += static_cast<std::uint64_t>(n);
            ile -= static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    Deskryptor plik_;
};

// Integers of the file's byte order.
struct Kolejnosc {
    // When set, the bytes of each value are reversed: a 16-bit 0x1234 becomes 0x3412.
    bool odwrotna = false;
    template <typename T>
    T operator()(T v) const {
        if (!odwrotna) return v;
        T w{};
        auto* z = reinterpret_cast<const unsigned char*>(&v);
        auto* d = reinterpret_cast<unsigned char*>(&w);
        for (std::size_t i = 0; i < sizeof(T); ++i) d[i] = z[sizeof(T) - 1 - i];
        return w;
    }
};

// True when [od, od + ile) lies inside a file of `rozmiar` bytes.
bool wPliku(std::uint64_t od, std::uint64_t ile, std::uint64_t rozmiar) {
    // Subtracts because od + ile could wrap: with rozmiar 100, od 90 and ile 2^64 - 1, the sum
    // would be 89 and pass, while ile against 10 fails.
    return od <= rozmiar && ile <= rozmiar - od;
}

template <typename Ehdr, typename Shdr>
std::optional<std::string> szukaj(const Plik& plik, std::uint64_t rozmiar, Kolejnosc k,
                                  std::string_view nazwa) {
    Ehdr e{};
    if (!plik.czytaj(0, &e, sizeof e)) return std::nullopt;
    std::uint64_t shoff = k(e.e_shoff);
    // The table is read straight into an array of Shdr, so entries of another size would be
    // misread.
    if (shoff == 0 || k(e.e_shentsize) != sizeof(Shdr)) return std::nullopt;

    // Section 0 holds the real count and string table index when they do not fit the header.
    Shdr zerowa{};
    if (!wPliku(shoff, sizeof zerowa, rozmiar) || !plik.czytaj(shoff, &zerowa, sizeof zerowa)) {
        return std::nullopt;
    }
    std::uint64_t ile = k(e.e_shnum);
    if (ile == 0) ile = k(zerowa.sh_size);
    std::uint64_t indeksNazw = k(e.e_shstrndx);
    if (indeksNazw == SHN_XINDEX) indeksNazw = k(zerowa.sh_link);
    // The division comes first so that ile * sizeof(Shdr) cannot wrap: with 64-byte entries, a
    // file of 6400 bytes allows at most 100.
    if (ile == 0 || ile > rozmiar / sizeof(Shdr) || !wPliku(shoff, ile * sizeof(Shdr), rozmiar) ||
        indeksNazw >= ile) {
        return std::nullopt;
    }
    std::vector<Shdr> sekcje(ile);
    if (!plik.czytaj(shoff, sekcje.data(), ile * sizeof(Shdr))) return std::nullopt;

    const Shdr& tablica = sekcje[indeksNazw];
    std::uint64_t nazwyOd = k(tablica.sh_offset), nazwyIle = k(tablica.sh_size);
    if (k(tablica.sh_type) != SHT_STRTAB || !wPliku(nazwyOd, nazwyIle, rozmiar))
        return std::nullopt;
    std::string nazwy(nazwyIle, '\0');
    if (!plik.czytaj(nazwyOd, nazwy.data(), nazwy.size())) return std::nullopt;

    for (const Shdr& s : sekcje) {
        std::uint64_t poz = k(s.sh_name);
        // An entry whose name lies outside the name table is passed over; it does not spoil the
        // search for the others.
        if (k(s.sh_type) == SHT_NULL || poz >= nazwy.size()) continue;
        // std::string keeps a NUL after its end, so an unterminated last name stops there.
        if (std::string_view(nazwy.c_str() + poz) != nazwa) continue;
        // Such a section, .bss for one, has a size in memory but no bytes in the file to copy.
        if (k(s.sh_type) == SHT_NOBITS) return std::nullopt;
        std::uint64_t od = k(s.sh_offset), dlugosc = k(s.sh_size);
        if (!wPliku(od, dlugosc, rozmiar)) return std::nullopt;
        std::string dane(dlugosc, '\0');
        if (!plik.czytaj(od, dane.data(), dane.size())) return std::nullopt;
        // The first section of that name decides; later ones are not looked at.
        return dane;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> sekcjaPliku(const std::string& sciezka, std::string_view nazwa) {
    Plik plik(sciezka);
    if (!plik.otwarty()) return std::nullopt;
    std::uint64_t rozmiar = plik.rozmiar();
    unsigned char id[EI_NIDENT];
    if (rozmiar < sizeof id || !plik.czytaj(0, id, sizeof id)) return std::nullopt;
    if (std::memcmp(id, ELFMAG, SELFMAG) != 0) return std::nullopt;
    Kolejnosc k;
    const std::uint16_t proba = 1;
    // A little-endian machine stores the low byte of 1 first.
    bool maszynaLe = *reinterpret_cast<const unsigned char*>(&proba) == 1;
    if (id[EI_DATA] == ELFDATA2LSB) {
        k.odwrotna = !maszynaLe;
    } else if (id[EI_DATA] == ELFDATA2MSB) {
        k.odwrotna = maszynaLe;
    } else {
        return std::nullopt;
    }
    if (id[EI_CLASS] == ELFCLASS64) return szukaj<Elf64_Ehdr, Elf64_Shdr>(plik, rozmiar, k, nazwa);
    if (id[EI_CLASS] == ELFCLASS32) return szukaj<Elf32_Ehdr, Elf32_Shdr>(plik, rozmiar, k, nazwa);
    return std::nullopt;
}

std::optional<std::string> daneSekcji(std::string_view nazwa) {
    // Opening this link reaches the file being run even after another one took its path, which
    // opening sciezkaProgramu() would not.
    return sekcjaPliku("/proc/self/exe", nazwa);
}

}  // namespace zimbrel::platforma
