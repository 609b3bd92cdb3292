// Where a screen's buttons go: one row, right-aligned at the bottom of the window.
#pragma once

#include <QRectF>
#include <vector>

namespace zimbrel {

// Frames for labels of the given widths, main button first: each w + 52 wide and 45 high with
// its top at y = 430; the first ends 32 points from the right edge, neighbours 12 apart.
std::vector<QRectF> ukladRzedu(const std::vector<double>& szerokosciEtykiet);

}  // namespace zimbrel
