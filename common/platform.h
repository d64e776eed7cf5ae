// The one seam to the operating system: clocks, the 1 ms sleep, opening a
// folder, starting a script without waiting, and where the start-menu
// shortcuts of the companion application and the bridge lie.
// Works with: SystemPlatform (the real one) and the tests' fake platform.
#pragma once

#include <filesystem>

#include "date_time.h"

namespace contest {

class Platform {
public:
    virtual ~Platform() = default;

    virtual TDateTime LocalNow() = 0;
    virtual TDateTime UtcNow() = 0;
    virtual void SleepOneMs() = 0;
    virtual void OpenFolder(const std::filesystem::path& folder) = 0;
    // Starts the script and returns at once; throws when it cannot start.
    virtual void StartScript(const std::filesystem::path& script) = 0;
    virtual std::filesystem::path CompanionShortcut() = 0;
    virtual std::filesystem::path BridgeShortcut() = 0;
};

// The machine's own services.
class SystemPlatform : public Platform {
public:
    TDateTime LocalNow() override;
    TDateTime UtcNow() override;
    void SleepOneMs() override;
    void OpenFolder(const std::filesystem::path& folder) override;
    void StartScript(const std::filesystem::path& script) override;
    std::filesystem::path CompanionShortcut() override;
    std::filesystem::path BridgeShortcut() override;
};

}  // namespace contest
