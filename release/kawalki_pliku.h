// The chunks of one file: a list that holds its first chunk in place, since most files of a
// large game have one, so a manifest of many files costs one allocation less per file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "release/kawalek.h"

namespace zimbrel {

// A value type with the parts of std::vector<Kawalek> that the code uses.
class Kawalki {
  public:
    using value_type = Kawalek;
    using iterator = Kawalek*;
    using const_iterator = const Kawalek*;
    using size_type = std::size_t;

    Kawalki() = default;
    Kawalki(std::initializer_list<Kawalek> lista) {
        for (const auto& k : lista) push_back(k);
    }
    Kawalki(const Kawalki& inne) { *this = inne; }
    Kawalki(Kawalki&& inne) noexcept { przejmij(inne); }
    Kawalki& operator=(const Kawalki& inne) {
        if (this == &inne) return *this;
        clear();
        reserve(inne.ile_);
        std::copy(inne.begin(), inne.end(), dane());
        ile_ = inne.ile_;
        return *this;
    }
    Kawalki& operator=(Kawalki&& inne) noexcept {
        if (this != &inne) {
            zwolnij();
            przejmij(inne);
        }
        return *this;
    }
    ~Kawalki() { zwolnij(); }

    std::size_t size() const { return ile_; }
    bool empty() const { return ile_ == 0; }
    Kawalek* begin() { return dane(); }
    Kawalek* end() { return dane() + ile_; }
    const Kawalek* begin() const { return dane(); }
    const Kawalek* end() const { return dane() + ile_; }
    Kawalek& operator[](std::size_t i) { return dane()[i]; }
    const Kawalek& operator[](std::size_t i) const { return dane()[i]; }
    // The chunk at `i`, which must be below `size()`.
    const Kawalek& at(std::size_t i) const { return dane()[i]; }
    Kawalek& at(std::size_t i) { return dane()[i]; }
    Kawalek& front() { return dane()[0]; }
    const Kawalek& front() const { return dane()[0]; }
    Kawalek& back() { return dane()[ile_ - 1]; }
    const Kawalek& back() const { return dane()[ile_ - 1]; }

    void push_back(const Kawalek& k) {
        if (ile_ == pojemnosc_) reserve(std::size_t{pojemnosc_} * 2);
        dane()[ile_++] = k;
    }
    template <typename... A>
    Kawalek& emplace_back(A&&... a) {
        push_back(Kawalek{std::forward<A>(a)...});
        return back();
    }
    void resize(std::size_t n) {
        reserve(n);
        for (std::size_t i = ile_; i < n; ++i) dane()[i] = Kawalek{};
        ile_ = static_cast<std::uint32_t>(n);
    }
    void clear() { ile_ = 0; }
    void reserve(std::size_t n) {
        if (n <= pojemnosc_) return;
        auto nowe = std::make_unique<Kawalek[]>(n);
        std::copy(begin(), end(), nowe.get());
        const std::uint32_t ile = ile_;
        zwolnij();
        wiele_ = nowe.release();
        pojemnosc_ = static_cast<std::uint32_t>(n);
        ile_ = ile;
    }

    friend bool operator==(const Kawalki& a, const Kawalki& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    static_assert(std::is_trivially_copyable_v<Kawalek>);

    bool wMiejscu() const { return pojemnosc_ == 1; }
    Kawalek* dane() { return wMiejscu() ? &jeden_ : wiele_; }
    const Kawalek* dane() const { return wMiejscu() ? &jeden_ : wiele_; }
    // Frees the heap block, if any; the list is then empty, with the one place in it.
    void zwolnij() {
        if (!wMiejscu()) delete[] wiele_;
        pojemnosc_ = 1;
        ile_ = 0;
        jeden_ = Kawalek{};
    }
    // Takes the chunks of `inne`, which is left empty.
    void przejmij(Kawalki& inne) {
        ile_ = inne.ile_;
        pojemnosc_ = inne.pojemnosc_;
        if (inne.wMiejscu()) {
            jeden_ = inne.jeden_;
        } else {
            wiele_ = inne.wiele_;
        }
        inne.pojemnosc_ = 1;
        inne.ile_ = 0;
        inne.jeden_ = Kawalek{};
    }

    std::uint32_t ile_ = 0;
    std::uint32_t pojemnosc_ = 1;  // 1: the one chunk lies in `jeden_`
    union {
        Kawalek jeden_{};
        Kawalek* wiele_;
    };
};

}  // namespace zimbrel
