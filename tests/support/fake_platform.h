// A platform whose clock the test sets and whose sleeps and outside actions
// are only counted; a started script ends when the test says so.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform.h"

namespace testing_support {

class FakePlatform : public contest::Platform {
public:
    contest::TDateTime local = 45000.5;  // 2023-03-15 12:00:00
    contest::TDateTime utc = 45000.25;
    int sleeps = 0;
    std::vector<std::filesystem::path> openedFolders, startedScripts;
    std::filesystem::path companionShortcut, bridgeShortcut, wsjtxLog;
    // What PollScript answers for every started script.
    bool scriptsFinished = false;
    int scriptExitStatus = 0;
    // What FindArchiver answers: the program asked for, unless set.
    std::optional<std::string> archiverFound;

    contest::TDateTime LocalNow() override { return local; }
    contest::TDateTime UtcNow() override { return utc; }
    void SleepOneMs() override { ++sleeps; }
    void OpenFolder(const std::filesystem::path& f) override { openedFolders.push_back(f); }
    ScriptJob StartScript(const std::filesystem::path& s) override {
        startedScripts.push_back(s);
        return static_cast<ScriptJob>(startedScripts.size());
    }
    bool PollScript(ScriptJob job, int& exitStatus) override {
        if (job < 1 || job > static_cast<ScriptJob>(startedScripts.size()))
            throw std::runtime_error("Unknown script job");
        exitStatus = scriptExitStatus;
        return scriptsFinished;
    }
    std::filesystem::path CompanionShortcut() override { return companionShortcut; }
    std::filesystem::path BridgeShortcut() override { return bridgeShortcut; }
    std::filesystem::path WsjtxLogFile() override { return wsjtxLog; }
    std::string FindArchiver(std::string_view program) override {
        return archiverFound ? *archiverFound : std::string(program);
    }
};

}  // namespace testing_support
