// A platform whose clock the test sets and whose sleeps and outside actions
// are only counted.
#pragma once

#include <filesystem>
#include <vector>

#include "platform.h"

namespace testing_support {

class FakePlatform : public contest::Platform {
public:
    contest::TDateTime local = 45000.5;  // 2023-03-15 12:00:00
    contest::TDateTime utc = 45000.25;
    int sleeps = 0;
    std::vector<std::filesystem::path> openedFolders, startedScripts;
    std::filesystem::path companionShortcut, bridgeShortcut;

    contest::TDateTime LocalNow() override { return local; }
    contest::TDateTime UtcNow() override { return utc; }
    void SleepOneMs() override { ++sleeps; }
    void OpenFolder(const std::filesystem::path& f) override { openedFolders.push_back(f); }
    void StartScript(const std::filesystem::path& s) override { startedScripts.push_back(s); }
    std::filesystem::path CompanionShortcut() override { return companionShortcut; }
    std::filesystem::path BridgeShortcut() override { return bridgeShortcut; }
};

}  // namespace testing_support
