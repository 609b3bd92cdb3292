#include "tests/e2e/wejscie_x.h"

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace zimbrel::testy {
namespace {

// XTEST's FakeInput request (minor opcode 2) as it goes on the wire.
struct SztuczneZdarzenie {
    std::uint8_t glowny = 0;  // filled in by xcb
    std::uint8_t podrzedny = 2;
    std::uint16_t dlugosc = 0;  // filled in by xcb
    std::uint8_t typ = 0;
    std::uint8_t szczegol = 0;
    std::uint16_t wypelnienie0 = 0;
    std::uint32_t czas = 0;  // 0: at once
    std::uint32_t korzen = 0;
    std::uint8_t wypelnienie1[8] = {};
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t wypelnienie2[7] = {};
    std::uint8_t urzadzenie = 0;
};
static_assert(sizeof(SztuczneZdarzenie) == 36);

xcb_extension_t rozszerzenieXtest = {"XTEST", 0};

constexpr std::uint8_t klawiszWcisniety = 2, klawiszPuszczony = 3;
constexpr std::uint8_t przyciskWcisniety = 4, przyciskPuszczony = 5, ruch = 6;

template <class T>
using Odpowiedz = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

WejscieX::WejscieX(const std::string& ekran) {
    polaczenie_ = xcb_connect(ekran.c_str(), nullptr);
    if (xcb_connection_has_error(polaczenie_)) {
        xcb_disconnect(polaczenie_);
        polaczenie_ = nullptr;
        return;
    }
    korzen_ = xcb_setup_roots_iterator(xcb_get_setup(polaczenie_)).data->root;
    const xcb_query_extension_reply_t* r = xcb_get_extension_data(polaczenie_, &rozszerzenieXtest);
    xtest_ = r != nullptr && r->present;
}

WejscieX::~WejscieX() {
    if (polaczenie_) xcb_disconnect(polaczenie_);
}

std::optional<std::pair<int, int>> WejscieX::polozenie(std::uint32_t okno) {
    if (!polaczenie_) return std::nullopt;
    Odpowiedz<xcb_translate_coordinates_reply_t> r(
        xcb_translate_coordinates_reply(
            polaczenie_, xcb_translate_coordinates(polaczenie_, okno, korzen_, 0, 0), nullptr),
        &std::free);
    if (!r) return std::nullopt;
    return std::pair<int, int>{r->dst_x, r->dst_y};
}

bool WejscieX::zdarzenie(std::uint8_t typ, std::uint8_t szczegol, int x, int y) {
    SztuczneZdarzenie z;
    z.typ = typ;
    z.szczegol = szczegol;
    z.korzen = korzen_;
    z.x = static_cast<std::int16_t>(x);
    z.y = static_cast<std::int16_t>(y);
    iovec czesci[4];
    czesci[2].iov_base = &z;
    czesci[2].iov_len = sizeof z;
    czesci[3].iov_base = nullptr;
    czesci[3].iov_len = 0;
    xcb_protocol_request_t zadanie{2, &rozszerzenieXtest, 2, 1};
    xcb_void_cookie_t c{xcb_send_request(polaczenie_, XCB_REQUEST_CHECKED, czesci + 2, &zadanie)};
    Odpowiedz<xcb_generic_error_t> blad(xcb_request_check(polaczenie_, c), &std::free);
    return !blad && !xcb_connection_has_error(polaczenie_);
}

std::optional<std::uint8_t> WejscieX::klawisz(std::uint32_t keysym) {
    const xcb_setup_t* s = xcb_get_setup(polaczenie_);
    const int ile = s->max_keycode - s->min_keycode + 1;
    Odpowiedz<xcb_get_keyboard_mapping_reply_t> r(
        xcb_get_keyboard_mapping_reply(
            polaczenie_,
            xcb_get_keyboard_mapping(polaczenie_, s->min_keycode, static_cast<std::uint8_t>(ile)),
            nullptr),
        &std::free);
    if (!r || r->keysyms_per_keycode == 0) return std::nullopt;
    const xcb_keysym_t* symbole = xcb_get_keyboard_mapping_keysyms(r.get());
    for (int i = 0; i < ile; ++i) {
        if (symbole[static_cast<std::ptrdiff_t>(i) * r->keysyms_per_keycode] == keysym) {
            return static_cast<std::uint8_t>(s->min_keycode + i);
        }
    }
    return std::nullopt;
}

bool WejscieX::kliknij(int x, int y) {
    return dziala() && zdarzenie(ruch, 0, x, y) && zdarzenie(przyciskWcisniety, 1) &&
           zdarzenie(przyciskPuszczony, 1);
}

bool WejscieX::akord(int x, int y, const std::vector<std::uint32_t>& keysymy) {
    if (!dziala() || !zdarzenie(ruch, 0, x, y)) return false;
    std::vector<std::uint8_t> kody;
    for (std::uint32_t k : keysymy) {
        auto kod = klawisz(k);
        if (!kod) return false;
        kody.push_back(*kod);
    }
    bool ok = true;
    for (std::uint8_t k : kody) ok = zdarzenie(klawiszWcisniety, k) && ok;
    for (auto k = kody.rbegin(); k != kody.rend(); ++k) ok = zdarzenie(klawiszPuszczony, *k) && ok;
    return ok;
}

std::optional<std::uint32_t> WejscieX::atom(const std::string& nazwa) {
    if (!polaczenie_) return std::nullopt;
    Odpowiedz<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(
            polaczenie_,
            xcb_intern_atom(polaczenie_, 0, static_cast<std::uint16_t>(nazwa.size()),
                            nazwa.c_str()),
            nullptr),
        &std::free);
    if (!r) return std::nullopt;
    return r->atom;
}

bool WejscieX::zamknijOkno(std::uint32_t okno) {
    auto protokoly = atom("WM_PROTOCOLS"), usun = atom("WM_DELETE_WINDOW");
    if (!protokoly || !usun) return false;
    xcb_client_message_event_t z{};
    z.response_type = XCB_CLIENT_MESSAGE;
    z.format = 32;
    z.window = okno;
    z.type = *protokoly;
    z.data.data32[0] = *usun;
    z.data.data32[1] = XCB_CURRENT_TIME;
    xcb_void_cookie_t c = xcb_send_event_checked(polaczenie_, 0, okno, XCB_EVENT_MASK_NO_EVENT,
                                                 reinterpret_cast<const char*>(&z));
    Odpowiedz<xcb_generic_error_t> blad(xcb_request_check(polaczenie_, c), &std::free);
    return !blad && !xcb_connection_has_error(polaczenie_);
}

}  // namespace zimbrel::testy
