/*
 * Starts, joins and detaches the POSIX threads of a group. Each thread gets its work as a function
 * on the heap, passed from `uruchom` to `wykonaj`, which frees it after the run.
 */
#include "shared/watki.h"

#include <memory>

#include "platform/rdzenie.h"

namespace zimbrel {
namespace {

void* wykonaj(void* p) {
    std::unique_ptr<std::function<void()>> praca(static_cast<std::function<void()>*>(p));
    (*praca)();
    return nullptr;
}

}  // namespace

std::size_t rdzenie() {
    static const std::size_t n = platforma::rdzenie();
    return n;
}

bool GrupaWatkow::uruchom(std::function<void()> praca, std::size_t stos) {
    pthread_attr_t atrybuty;
    if (::pthread_attr_init(&atrybuty) != 0) return false;
    ::pthread_attr_setstacksize(&atrybuty, stos);
    auto p = std::make_unique<std::function<void()>>(std::move(praca));
    pthread_t w;
    // Until this succeeds the unique_ptr still owns the work, so a failed start frees it.
    const bool ok = ::pthread_create(&w, &atrybuty, wykonaj, p.get()) == 0;
    ::pthread_attr_destroy(&atrybuty);
    if (!ok) return false;
    static_cast<void>(p.release());  // the thread owns it now
    watki_.push_back(w);
    return true;
}

void GrupaWatkow::odlacz() {
    for (pthread_t w : watki_) ::pthread_detach(w);
    // Forgotten here, so that the destructor does not join a detached thread.
    watki_.clear();
}

void GrupaWatkow::dolacz() {
    for (pthread_t w : watki_) ::pthread_join(w, nullptr);
    // Emptied so that the destructor, after an explicit call, does not join a thread twice.
    watki_.clear();
}

}  // namespace zimbrel
