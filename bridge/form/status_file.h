// The bridge's status file, which the manager reads to tell whether the
// bridge runs and logs: made from what the window's status line shows.
// Works with: common/bridge_status.h (the file) and status_line.h (the
// facts the window gathers).
#pragma once

#include <string>

#include "bridge_status.h"
#include "status_line.h"

namespace tarvex {

// The status of the facts, written at utcNow; stopped for the bridge's last
// word as it ends.
contest::BridgeStatus BridgeStatusOf(const StatusFacts& facts, contest::TDateTime utcNow,
                                     bool stopped = false);

// Offers the status to the file in the folder of the contest database
// dbFile (nothing without one), at every tick: the file is written when its
// news changes and every few seconds. A file that cannot be written is
// passed over; the manager then reads the bridge as not running.
void OfferStatusFile(const std::string& dbFile, const StatusFacts& facts, contest::TDateTime utcNow,
                     bool stopped = false);

}  // namespace tarvex
