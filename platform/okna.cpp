#include "platform/okna.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

namespace zimbrel::platforma {
namespace {

// A reply of xcb, freed with free().
template <typename T>
using Odpowiedz = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Odpowiedz<T> odpowiedz(T* r) {
    return Odpowiedz<T>(r, &std::free);
}

// A connection to an X server with the root window of its screen and the atoms used here;
// closed on destruction. `gotowe` is false when no server answered.
class Polaczenie {
  public:
    explicit Polaczenie(const std::string& ekran) {
        int numer = 0;
        c_ = xcb_connect(ekran.empty() ? nullptr : ekran.c_str(), &numer);
        if (!c_ || xcb_connection_has_error(c_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < numer && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return;
        korzen = it.data->root;
        // Only atoms that already exist: a missing atom means no window carries it.
        const char* nazwy[] = {"WM_STATE",
                               "_NET_WM_PID",
                               "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_DESKTOP",
                               "_NET_SUPPORTED",
                               "_NET_ACTIVE_WINDOW"};
        xcb_atom_t* cele[] = {&wmState, &wmPid, &typ, &typPulpitu, &wspierane, &aktywne};
        xcb_intern_atom_cookie_t ciasteczka[std::size(nazwy)];
        for (std::size_t i = 0; i < std::size(nazwy); ++i) {
            ciasteczka[i] =
                xcb_intern_atom(c_, 1, std::char_traits<char>::length(nazwy[i]), nazwy[i]);
        }
        bool wszystkie = true;
        for (std::size_t i = 0; i < std::size(nazwy); ++i) {
            auto r = odpowiedz(xcb_intern_atom_reply(c_, ciasteczka[i], nullptr));
            if (!r) wszystkie = false;
            *cele[i] = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        }
        gotowe_ = wszystkie;
    }
    ~Polaczenie() {
        if (c_) xcb_disconnect(c_);
    }
    Polaczenie(const Polaczenie&) = delete;
    Polaczenie& operator=(const Polaczenie&) = delete;

    bool gotowe() const { return gotowe_; }
    xcb_connection_t* c() const { return c_; }

    xcb_window_t korzen = XCB_WINDOW_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE, wmPid = XCB_ATOM_NONE, typ = XCB_ATOM_NONE,
               typPulpitu = XCB_ATOM_NONE, wspierane = XCB_ATOM_NONE, aktywne = XCB_ATOM_NONE;

  private:
    xcb_connection_t* c_ = nullptr;
    bool gotowe_ = false;
};

// The 32-bit values of property `atom` of `okno`; empty when it is unset, of another format,
// or the atom does not exist.
std::vector<std::uint32_t> wlasnosc32(const Polaczenie& p, xcb_window_t okno, xcb_atom_t atom) {
    if (atom == XCB_ATOM_NONE) return {};
    auto r = odpowiedz(xcb_get_property_reply(
        p.c(), xcb_get_property(p.c(), 0, okno, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!r || r->format != 32) return {};
    auto* dane = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    int ile = xcb_get_property_value_length(r.get()) / 4;
    return std::vector<std::uint32_t>(dane, dane + std::max(ile, 0));
}

bool maWlasnosc(const Polaczenie& p, xcb_window_t okno, xcb_atom_t atom) {
    if (atom == XCB_ATOM_NONE) return false;
    auto r = odpowiedz(xcb_get_property_reply(
        p.c(), xcb_get_property(p.c(), 0, okno, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return r && r->type != XCB_ATOM_NONE;
}

// The children of `okno`, bottom of the stack first.
std::vector<xcb_window_t> dzieci(const Polaczenie& p, xcb_window_t okno) {
    auto r = odpowiedz(xcb_query_tree_reply(p.c(), xcb_query_tree(p.c(), okno), nullptr));
    if (!r) return {};
    xcb_window_t* d = xcb_query_tree_children(r.get());
    return std::vector<xcb_window_t>(d, d + xcb_query_tree_children_length(r.get()));
}

// Mapped with all its ancestors, and drawn (not an input-only window).
bool widoczne(const xcb_get_window_attributes_reply_t* r) {
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE && r->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
}

bool widoczne(const Polaczenie& p, xcb_window_t okno) {
    return widoczne(odpowiedz(xcb_get_window_attributes_reply(
                                  p.c(), xcb_get_window_attributes(p.c(), okno), nullptr))
                        .get());
}

// The application's window for a top-level window: itself when it carries WM_STATE or
// _NET_WM_PID (no window manager, or an unframed window), else the first window with WM_STATE
// in the frame below it, else itself.
xcb_window_t klient(const Polaczenie& p, xcb_window_t gorne) {
    if (maWlasnosc(p, gorne, p.wmState) || maWlasnosc(p, gorne, p.wmPid)) return gorne;
    std::vector<xcb_window_t> poziom = dzieci(p, gorne);
    for (int glebokosc = 0; glebokosc < 3 && !poziom.empty(); ++glebokosc) {
        std::vector<xcb_window_t> nastepny;
        for (xcb_window_t o : poziom) {
            if (maWlasnosc(p, o, p.wmState)) return o;
            auto d = dzieci(p, o);
            nastepny.insert(nastepny.end(), d.begin(), d.end());
        }
        poziom = std::move(nastepny);
    }
    return gorne;
}

std::vector<OknoNaEkranie> lista(const Polaczenie& p) {
    std::vector<xcb_window_t> gorne = dzieci(p, p.korzen);
    // Ask for every top-level window's attributes at once; most of them are not viewable.
    std::vector<xcb_get_window_attributes_cookie_t> ciasteczka;
    ciasteczka.reserve(gorne.size());
    for (xcb_window_t o : gorne) ciasteczka.push_back(xcb_get_window_attributes(p.c(), o));
    std::vector<bool> widac(gorne.size());
    for (std::size_t i = 0; i < gorne.size(); ++i) {
        widac[i] = widoczne(
            odpowiedz(xcb_get_window_attributes_reply(p.c(), ciasteczka[i], nullptr)).get());
    }
    std::vector<OknoNaEkranie> wynik;
    for (std::size_t i = gorne.size(); i-- > 0;) {
        if (!widac[i]) continue;
        xcb_window_t k = klient(p, gorne[i]);
        if (k != gorne[i] && !widoczne(p, k)) continue;
        auto typy = wlasnosc32(p, k, p.typ);
        if (p.typPulpitu != XCB_ATOM_NONE &&
            std::find(typy.begin(), typy.end(), p.typPulpitu) != typy.end()) {
            continue;
        }
        auto g = odpowiedz(xcb_get_geometry_reply(p.c(), xcb_get_geometry(p.c(), k), nullptr));
        if (!g) continue;  // destroyed meanwhile
        OknoNaEkranie okno;
        okno.id = k;
        okno.szerokosc = g->width;
        auto pid = wlasnosc32(p, k, p.wmPid);
        if (!pid.empty()) okno.wlasciciel = static_cast<std::int32_t>(pid[0]);
        wynik.push_back(okno);
    }
    return wynik;
}

// True when the window manager supports _NET_ACTIVE_WINDOW.
bool wspieraAktywacje(const Polaczenie& p) {
    if (p.aktywne == XCB_ATOM_NONE) return false;
    auto wspierane = wlasnosc32(p, p.korzen, p.wspierane);
    return std::find(wspierane.begin(), wspierane.end(), p.aktywne) != wspierane.end();
}

// Asks the window manager to activate `okno`, as a pager does on the user's behalf.
void popros(const Polaczenie& p, xcb_window_t okno) {
    xcb_client_message_event_t zdarzenie{};
    zdarzenie.response_type = XCB_CLIENT_MESSAGE;
    zdarzenie.format = 32;
    zdarzenie.window = okno;
    zdarzenie.type = p.aktywne;
    zdarzenie.data.data32[0] = 2;  // source: a pager, acting for the user
    zdarzenie.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(p.c(), 0, p.korzen,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&zdarzenie));
}

// A round trip, so the requests have reached the server before the connection closes.
bool potwierdz(const Polaczenie& p) {
    auto r = odpowiedz(xcb_get_input_focus_reply(p.c(), xcb_get_input_focus(p.c()), nullptr));
    return r != nullptr;
}

}  // namespace

std::vector<OknoNaEkranie> oknaNaEkranie(const std::string& ekran) {
    Polaczenie p(ekran);
    if (!p.gotowe()) return {};
    return lista(p);
}

bool aktywujOknoProcesu(std::int32_t pid, const std::string& ekran) {
    Polaczenie p(ekran);
    if (!p.gotowe() || !wspieraAktywacje(p)) return false;
    auto okna = lista(p);
    auto okno = std::find_if(okna.begin(), okna.end(),
                             [pid](const OknoNaEkranie& o) { return o.wlasciciel == pid; });
    if (okno == okna.end()) return false;
    popros(p, okno->id);
    return potwierdz(p);
}

bool wysunOknaProcesu(std::int32_t pid, const std::string& ekran) {
    Polaczenie p(ekran);
    if (!p.gotowe()) return false;
    auto okna = lista(p);
    const OknoNaEkranie* przednie = nullptr;
    // From the back to the front, so the windows keep their order among themselves.
    for (auto o = okna.rbegin(); o != okna.rend(); ++o) {
        if (o->wlasciciel != pid) continue;
        const std::uint32_t nad = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(p.c(), o->id, XCB_CONFIG_WINDOW_STACK_MODE, &nad);
        przednie = &*o;
    }
    if (!przednie) return false;
    if (wspieraAktywacje(p)) popros(p, przednie->id);
    return potwierdz(p);
}

}  // namespace zimbrel::platforma
