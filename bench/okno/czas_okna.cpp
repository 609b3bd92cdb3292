// Times a program's start as a player sees it: from its exec until a window of its process is
// mapped on the X server of $DISPLAY, and, with --plik, until a file appears that something it
// starts writes at once (the demo game's report). Prints "okno MS" and "plik MS" (milliseconds),
// then kills the program's process group. Exits 1 when nothing was seen within 60 s.
// Usage: zimbrel-czas-okna [--plik FILE] -- PROGRAM [ARGUMENT...]
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Zegar = std::chrono::steady_clock;

double ms(Zegar::time_point od, Zegar::time_point teraz) {
    return std::chrono::duration<double, std::milli>(teraz - od).count();
}

xcb_atom_t atom(xcb_connection_t* c, const char* nazwa) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(nazwa), nazwa), nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The _NET_WM_PID of window `okno`, or nothing.
std::optional<std::uint32_t> pidOkna(xcb_connection_t* c, xcb_window_t okno, xcb_atom_t pid) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, okno, pid, XCB_ATOM_CARDINAL, 0, 1),
                                     nullptr);
    std::optional<std::uint32_t> wynik;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 4) {
        wynik = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
    }
    std::free(r);
    return wynik;
}

bool jestPlik(const std::string& plik) {
    struct stat st {};
    return ::stat(plik.c_str(), &st) == 0 && st.st_size > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string plik;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--plik") == 0 && i + 1 < argc) {
            plik = argv[++i];
        } else {
            std::fprintf(stderr, "usage: zimbrel-czas-okna [--plik FILE] -- PROGRAM [ARG...]\n");
            return 64;
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: zimbrel-czas-okna [--plik FILE] -- PROGRAM [ARG...]\n");
        return 64;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "zimbrel-czas-okna: no X server at $DISPLAY\n");
        return 1;
    }
    const xcb_window_t korzen = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t maska = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, korzen, XCB_CW_EVENT_MASK, &maska);
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");

    const auto start = Zegar::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::execv(argv[i + 1], argv + i + 1);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    std::optional<double> okno, pojawienie;
    const auto koniec = start + std::chrono::seconds(60);
    while ((!okno || (!plik.empty() && !pojawienie)) && Zegar::now() < koniec) {
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, plik.empty() ? 50 : 1);
        while (xcb_generic_event_t* z = xcb_poll_for_event(c)) {
            if ((z->response_type & 0x7f) == XCB_MAP_NOTIFY && !okno) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(z);
                const auto kiedy = Zegar::now();
                if (pidOkna(c, m->window, wmPid) == static_cast<std::uint32_t>(pid)) {
                    okno = ms(start, kiedy);
                }
            }
            std::free(z);
        }
        if (!plik.empty() && !pojawienie && jestPlik(plik)) pojawienie = ms(start, Zegar::now());
        if (xcb_connection_has_error(c)) break;
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    if (okno) std::printf("okno %.1f\n", *okno);
    if (pojawienie) std::printf("plik %.1f\n", *pojawienie);
    return okno && (plik.empty() || pojawienie) ? 0 : 1;
}
