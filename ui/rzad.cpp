/*
 * Walks the labels once with a cursor moving left from 768: a label 100 wide gets x = 616, and the
 * next frame ends at 604.
 */
#include "ui/rzad.h"

#include "ui/zasoby.h"

namespace zimbrel {

std::vector<QRectF> ukladRzedu(const std::vector<double>& szerokosciEtykiet) {
    std::vector<QRectF> ramki;
    double prawa = szerokoscOkna - 32;
    for (double w : szerokosciEtykiet) {
        ramki.emplace_back(prawa - (w + 52), wysokoscOkna - 70, w + 52, 45);
        prawa -= (w + 52) + 12;
    }
    return ramki;
}

}  // namespace zimbrel
