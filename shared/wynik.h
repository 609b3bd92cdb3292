// A value or the failure that stopped it, returned instead of thrown.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "shared/blad.h"

namespace zimbrel {

// Wraps an error so that a result whose value and error share a type can still tell them apart.
template <class E>
struct Porazka {
    E blad;
};
template <class E>
Porazka(E) -> Porazka<E>;

// The value of type `T` on success, or the error `E` that stopped it. Must be looked at.
template <class T, class E = Blad>
class [[nodiscard]] Wynik {
  public:
    Wynik(T wartosc) : v_(std::in_place_index<0>, std::move(wartosc)) {}
    Wynik(Porazka<E> p) : v_(std::in_place_index<1>, std::move(p.blad)) {}
    Wynik(E blad) requires(!std::is_same_v<T, E>) : v_(std::in_place_index<1>, std::move(blad)) {}

    explicit operator bool() const { return v_.index() == 0; }
    bool has_value() const { return v_.index() == 0; }

    // The value; only on success (as with std::optional, nothing checks it).
    T& operator*() & { return *std::get_if<0>(&v_); }
    const T& operator*() const& { return *std::get_if<0>(&v_); }
    T&& operator*() && { return std::move(*std::get_if<0>(&v_)); }
    T* operator->() { return std::get_if<0>(&v_); }
    const T* operator->() const { return std::get_if<0>(&v_); }

    // The error; only on failure.
    const E& blad() const { return *std::get_if<1>(&v_); }

    // The value on success, else `inna`.
    T value_or(T inna) const& { return has_value() ? **this : std::move(inna); }
    T value_or(T inna) && { return has_value() ? std::move(**this) : std::move(inna); }

    // Equal to a value when it holds one that compares equal.
    template <class U>
    friend bool operator==(const Wynik& w, const U& u) requires(!std::is_same_v<U, Wynik>) {
        return w.has_value() && *w == u;
    }

    // The value as an optional, dropping the error.
    std::optional<T> wartosc() && {
        if (!has_value()) return std::nullopt;
        return std::move(**this);
    }

  private:
    std::variant<T, E> v_;
};

// Success with nothing to give, or the error `E`.
template <class E>
class [[nodiscard]] Wynik<void, E> {
  public:
    Wynik() = default;
    Wynik(Porazka<E> p) : blad_(std::move(p.blad)) {}
    Wynik(E blad) : blad_(std::move(blad)) {}

    explicit operator bool() const { return !blad_; }
    bool has_value() const { return !blad_; }

    // The error; only on failure.
    const E& blad() const { return *blad_; }

  private:
    std::optional<E> blad_;
};

}  // namespace zimbrel
