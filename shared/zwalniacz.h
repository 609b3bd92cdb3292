// Owners of C library handles: one deleter for every free function.
#pragma once

#include <memory>

namespace zimbrel {

// Frees a handle with the library function `F` (EVP_MD_CTX_free, closedir, curl_free...).
// std::unique_ptr never calls it with a null handle.
template <auto F>
struct Zwalniacz {
    template <class T>
    void operator()(T* p) const {
        F(p);
    }
};

// A handle of type `T*` freed by `F` when it goes out of scope.
template <class T, auto F>
using Uchwyt = std::unique_ptr<T, Zwalniacz<F>>;

}  // namespace zimbrel
