// Database access slots: 0.864-second slots taken from the local clock, the
// manager's on even slot numbers and the bridge's on odd ones, so that the
// two programs take turns at the shared contest database.
#pragma once

#include "date_time.h"

namespace contest {

enum class SlotOwner { Manager, Bridge };

// The index 0 to 99 of the current slot inside its 86.4-second block.
int SlotNumber(TDateTime localTime);
bool SlotIsOpen(SlotOwner owner, TDateTime localTime);

}  // namespace contest
