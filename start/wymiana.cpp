/*
 * Lets a program in the data folder take over this process at start, and prepares what a new
 * instance receives. The marker records an attempt: `wykonajProgram` writes its own id and calls
 * execv, which keeps that id, so the program now running can recognise the marker as its own. A
 * marker left by a process that is gone makes the next start remove the program and go on with the
 * bundle's code. ZIMBREL_PAKIET keeps a program that has taken over from doing so again.
 */
#include "start/wymiana.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "shared/blad.h"
#include "shared/log.h"
#include "shared/plik.h"

namespace zimbrel {
namespace {

// Removes the entry at `sciezka`, named `nazwa` in the log line written when it was no regular
// file.
void usun(const std::string& sciezka, const std::string& nazwa) {
    if (usunNieZwykly(sciezka)) {
        loguj(tekstUsunietego(nazwa));
    } else {
        ::unlink(sciezka.c_str());
    }
}

// Removes `program` and the marker; this start then runs the bundle's own code.
void wycofaj(const std::string& program, const std::string& znacznik) {
    // The program goes first: if the process ended between the two steps, the next start would
    // find no program to try.
    usun(program, "program");
    usun(znacznik, "program-start");
}

}  // namespace

std::optional<std::int32_t> czytajZnacznik(const std::string& tekst) {
    std::string_view s = tekst;
    bool ujemna = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        ujemna = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t wartosc = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        wartosc = wartosc * 10 + (c - '0');
        // Checked at each digit, so a long number stops before 64 bits overflow. The limit is one
        // above INT32_MAX to let "-2147483648" through; the range check below turns away the
        // positive 2147483648.
        if (wartosc > 2147483648LL) return std::nullopt;
    }
    if (ujemna) wartosc = -wartosc;
    if (wartosc < INT32_MIN || wartosc > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(wartosc);
}

bool programBezpieczny(const std::string& program) {
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link is refused even when its target would
    // pass.
    if (::lstat(program.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & S_IXUSR) &&
           !(st.st_mode & (S_IWGRP | S_IWOTH));
}

void wykonajProgram(const Ustawienia& u) {
    if (u.zmienna("ZIMBREL_PAKIET")) return;
    const std::string program = u.folder + "/program";
    if (::access(program.c_str(), F_OK) != 0) return;

    if (auto tekst = czytajPlikStanu(u.plikStartu, 64)) {
        auto pid = czytajZnacznik(*tekst);
        // Signal 0 delivers nothing and only tests the id. Text that is no number, such as "12\n",
        // does not count against the program.
        if (pid && *pid != ::getpid() && ::kill(*pid, 0) != 0) {
            wycofaj(program, u.plikStartu);
            return;
        }
    }
    if (!programBezpieczny(program)) {
        wycofaj(program, u.plikStartu);
        return;
    }
    // Without the marker the take-over still goes on: a folder it cannot be written to gave no
    // program either.
    if (usunNieZwykly(u.plikStartu)) loguj(tekstUsunietego("program-start"));
    static_cast<void>(zapiszAtomowo(u.plikStartu, std::to_string(::getpid()), 0644));
    ::setenv("ZIMBREL_PAKIET", u.pakiet.c_str(), 1);

    std::vector<char*> wektor;
    // The program's path is put before the old list, so the bundle's executable path becomes the
    // second argument. The pointers refer to `program` and `u.argumenty`, which must stay
    // unchanged until execv.
    wektor.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : u.argumenty) wektor.push_back(const_cast<char*>(a.c_str()));
    wektor.push_back(nullptr);
    ::execv(program.c_str(), wektor.data());

    ::unsetenv("ZIMBREL_PAKIET");
    // Reached only when execv failed, as a successful call does not return.
    wycofaj(program, u.plikStartu);
}

void usunWlasnyZnacznik(const Ustawienia& u) {
    if (!u.zmienna("ZIMBREL_PAKIET")) return;
    auto tekst = czytajPlikStanu(u.plikStartu, 64);
    // An unreadable marker gives nullopt, which equals no id, so the file stays.
    if (tekst && czytajZnacznik(*tekst) == ::getpid()) ::unlink(u.plikStartu.c_str());
}

std::vector<std::string> argumentyNowejInstancji(const std::vector<std::string>& argumenty) {
    std::vector<std::string> wynik;
    for (const auto& a : argumenty) {
        if (a != "--po-wymianie" && a != "--z-gry") wynik.push_back(a);
    }
    wynik.emplace_back("--po-wymianie");
    return wynik;
}

std::map<std::string, std::string> srodowiskoNowejInstancji(
    const std::map<std::string, std::string>& srodowisko) {
    std::map<std::string, std::string> wynik;
    for (const auto& [nazwa, wartosc] : srodowisko) {
        // ZIMBREL_PAKIET stays behind because its presence would make `wykonajProgram` return at
        // once in the new instance.
        if (nazwa.starts_with("ZIMBREL_") && nazwa != "ZIMBREL_PAKIET")
            wynik.emplace(nazwa, wartosc);
    }
    return wynik;
}

}  // namespace zimbrel
