// The one seam to the operating system: clocks, the 1 ms sleep, opening a
// folder, starting a script without waiting, where the start-menu
// shortcuts of the companion application and the bridge lie, and where
// WSJT-X keeps its own log.
// Works with: SystemPlatform (the real one) and the tests' fake platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>

#include "date_time.h"

namespace contest {

class Platform {
public:
    // Names one script started by StartScript; only PollScript reads it.
    using ScriptJob = std::int64_t;

    virtual ~Platform() = default;

    virtual TDateTime LocalNow() = 0;
    virtual TDateTime UtcNow() = 0;
    virtual void SleepOneMs() = 0;
    virtual void OpenFolder(const std::filesystem::path& folder) = 0;
    // Starts the script with /bin/sh in the current folder and returns at
    // once; throws when it cannot start.
    virtual ScriptJob StartScript(const std::filesystem::path& script) = 0;
    // Does not wait. True once the script has ended, with its exit status
    // (128 + the signal's number when a signal ended it, -1 when the outcome
    // could not be learned); asking again gives the same answer. Throws for
    // a job this platform did not start.
    virtual bool PollScript(ScriptJob job, int& exitStatus) = 0;
    virtual std::filesystem::path CompanionShortcut() = 0;
    virtual std::filesystem::path BridgeShortcut() = 0;
    // WSJT-X's log of every contact it logged, "wsjtx_log.adi" in its data
    // folder, whether or not it is there.
    virtual std::filesystem::path WsjtxLogFile() = 0;
};

// The machine's own services.
class SystemPlatform : public Platform {
public:
    TDateTime LocalNow() override;
    TDateTime UtcNow() override;
    void SleepOneMs() override;
    void OpenFolder(const std::filesystem::path& folder) override;
    ScriptJob StartScript(const std::filesystem::path& script) override;
    bool PollScript(ScriptJob job, int& exitStatus) override;
    std::filesystem::path CompanionShortcut() override;
    std::filesystem::path BridgeShortcut() override;
    std::filesystem::path WsjtxLogFile() override;

private:
    struct Script {
        long long process = 0;  // the process id while it runs
        bool finished = false;
        int exitStatus = 0;
    };
    std::map<ScriptJob, Script> scripts_;
    ScriptJob lastJob_ = 0;
};

}  // namespace contest
