#include "db_slot.h"

#include <cmath>

namespace contest {

int SlotNumber(TDateTime t) {
    const double dayFraction = t - std::floor(t);
    const double block = dayFraction * 1000;
    return static_cast<int>((block - std::floor(block)) * 100);
}

bool SlotIsOpen(SlotOwner owner, TDateTime t) {
    const bool odd = SlotNumber(t) % 2 == 1;
    return owner == SlotOwner::Bridge ? odd : !odd;
}

}  // namespace contest
