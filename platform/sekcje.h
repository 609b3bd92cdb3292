// Named sections of an ELF file: the program carries its picture and typefaces in its own file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zimbrel::platforma {

// A copy of the bytes of the section `nazwa` of the ELF file at `sciezka` (32- or 64-bit, either
// byte order). Nothing when the file does not open, is not a well-formed ELF file, has no such
// section, or the section has no bytes in the file (SHT_NOBITS). Never logs.
std::optional<std::string> sekcjaPliku(const std::string& sciezka, std::string_view nazwa);

// The same for the running program's own file (/proc/self/exe).
std::optional<std::string> daneSekcji(std::string_view nazwa);

}  // namespace zimbrel::platforma
