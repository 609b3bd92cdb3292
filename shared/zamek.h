// A lock the compiler can check: clang's thread-safety analysis knows which fields it guards,
// which functions need it held and which must not hold it (-Wthread-safety in clang builds).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ZIMBREL_WATKI(x) __attribute__((x))
#else
#define ZIMBREL_WATKI(x)
#endif

// The annotations, named as in clang's documentation.
#define ZDOLNOSC(x) ZIMBREL_WATKI(capability(x))
#define ZAKRESOWY ZIMBREL_WATKI(scoped_lockable)
#define STRZEZONE(x) ZIMBREL_WATKI(guarded_by(x))
#define WYMAGA(...) ZIMBREL_WATKI(requires_capability(__VA_ARGS__))
#define BIERZE(...) ZIMBREL_WATKI(acquire_capability(__VA_ARGS__))
#define ZWALNIA(...) ZIMBREL_WATKI(release_capability(__VA_ARGS__))
#define BEZ(...) ZIMBREL_WATKI(locks_excluded(__VA_ARGS__))
#define PO(...) ZIMBREL_WATKI(acquired_after(__VA_ARGS__))
#define BEZ_ANALIZY ZIMBREL_WATKI(no_thread_safety_analysis)

namespace zimbrel {

// A mutual-exclusion lock. Held for short accesses, never across a request or a pause.
class ZDOLNOSC("zamek") Zamek {
  public:
    void lock() BIERZE() { m_.lock(); }
    void unlock() ZWALNIA() { m_.unlock(); }

  private:
    friend class Trzymaj;
    std::mutex m_;
};

// Holds a `Zamek` for its scope, and lets a condition be waited for with it.
class ZAKRESOWY Trzymaj {
  public:
    explicit Trzymaj(Zamek& z) BIERZE(z) : l_(z.m_) {}
    ~Trzymaj() ZWALNIA() = default;
    Trzymaj(const Trzymaj&) = delete;
    Trzymaj& operator=(const Trzymaj&) = delete;

    // Lets the lock go for a while, and takes it again.
    void pusc() ZWALNIA() { l_.unlock(); }
    void wez() BIERZE() { l_.lock(); }

    // Releases the lock while it sleeps on `cv`, and holds it again when woken (perhaps
    // spuriously: the caller tests its condition in a loop).
    void czekaj(std::condition_variable& cv) { cv.wait(l_); }
    // As above, waking no later than `kiedy`; false when that time came.
    template <class Zegar, class Czas>
    bool czekajDo(std::condition_variable& cv, const std::chrono::time_point<Zegar, Czas>& kiedy) {
        return cv.wait_until(l_, kiedy) == std::cv_status::no_timeout;
    }

  private:
    std::unique_lock<std::mutex> l_;
};

}  // namespace zimbrel
