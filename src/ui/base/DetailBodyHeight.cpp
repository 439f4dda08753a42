#include "ui/base/DetailBodyHeight.h"

#include <algorithm>
#include <cmath>

namespace DetailBodyHeight {

double cap(double screenHeight, bool isEditable)
{
    const double available = screenHeight - 120;
    if (available < 820)
        return std::max(isEditable ? available - 70 : available, 160.0);
    return isEditable ? 750 : 820;
}

double next(double measured, double height)
{
    if (height <= 0 || std::abs(height - measured) <= 1)
        return measured;
    return std::ceil(height);
}

} // namespace DetailBodyHeight
