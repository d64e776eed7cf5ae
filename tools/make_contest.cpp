// Makes a contest database as the manager makes a new one: both tables, the
// seven indexes and the contest row. For trying the bridge without the
// manager: make-contest FOLDER "CONTEST NAME" CALLSIGN LOCATOR [DATE]
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "contest_db.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = contest::ProgramArguments(argc, argv);
    if (args.size() < 4) {
        std::cerr << "usage: make-contest FOLDER \"CONTEST NAME\" CALLSIGN LOCATOR [yyyy-mm-dd]\n";
        return 2;
    }
    const std::filesystem::path folder = contest::PathFromText(args[0]);
    const std::filesystem::path file = folder / "Pellix.db3";
    if (std::filesystem::exists(file)) {
        std::cerr << contest::TextOfPath(file) << " exists already; nothing done\n";
        return 1;
    }
    try {
        std::filesystem::create_directories(folder);
        contest::SystemPlatform platform;
        const bool slotOpen = true;
        contest::ContestConnection conn(file);
        const contest::DbAccess access{conn, platform, slotOpen};
        contest::MakeContestDatabase(
            access, contest::ContestInfoFromSetup(args[1], args.size() > 4 ? args[4] : "", args[2],
                                                  "SINGLE-OP", "MIXED", args[3]));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        std::filesystem::remove(file);
        return 1;
    }
    std::cout << "Made " << contest::TextOfPath(file) << "\n";
    return 0;
}
