// The bridge's status, which the manager reads from its file to tell
// whether the bridge runs and logs: made from what the window's status line
// shows. The intake keeps the file (Intake::KeepStatus).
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

}  // namespace tarvex
