// Small file-system steps of the engine: folders, whole-file reads and atomic writes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zimbrel {

// Creates `folder` with every missing intermediate folder; a failure is ignored (the next file
// operation then fails on its own).
void utworzFoldery(const std::string& folder);

// The folder part of `sciezka` (everything before its last "/"), empty when there is none.
std::string folderNadrzedny(const std::string& sciezka);

// The whole content of the file at `sciezka`; nothing when it does not open or a read fails.
std::optional<std::string> czytajCalyPlik(const std::string& sciezka);

// Writes `dane` to a new temporary file beside `sciezka`, gives it the permission bits `tryb`,
// flushes it and moves it over `sciezka` with one rename, so `sciezka` holds either its old
// content or all of the new one, never anything between. The parent folder is created first.
// False on any failure; the temporary file is then removed.
bool zapiszAtomowo(const std::string& sciezka, std::string_view dane, mode_t tryb);

}  // namespace zimbrel
