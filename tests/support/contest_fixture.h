// A contest database made as the manager makes one: both tables, the seven
// indexes and one contest row.
#pragma once

#include <filesystem>
#include <string>

#include "contest_db.h"
#include "fake_platform.h"

namespace testing_support {

inline void MakeContest(const std::filesystem::path& file, const std::string& contestName,
                        const std::string& callSign = "VK2XY",
                        const std::string& startDate = "2024-04-27") {
    contest::ContestConnection conn(file);
    FakePlatform platform;
    const bool slotOpen = true;
    const contest::DbAccess access{conn, platform, slotOpen};
    contest::MakeContestDatabase(
        access, contest::ContestInfoFromSetup(contestName, startDate, callSign, "SINGLE-OP",
                                              "MIXED", "QF56OD"));
}

}  // namespace testing_support
