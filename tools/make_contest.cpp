// Makes a contest database as the manager makes a new one: both tables, the
// seven indexes and the contest row. For trying the bridge without the
// manager: make-contest FOLDER "CONTEST NAME" CALLSIGN LOCATOR [DATE]
#include <filesystem>
#include <iostream>

#include "contest_db.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: make-contest FOLDER \"CONTEST NAME\" CALLSIGN LOCATOR [yyyy-mm-dd]\n";
        return 2;
    }
    const std::filesystem::path file = std::filesystem::path(argv[1]) / "Pellix.db3";
    if (std::filesystem::exists(file)) {
        std::cerr << file.string() << " exists already; nothing done\n";
        return 1;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        contest::SystemPlatform platform;
        const bool slotOpen = true;
        contest::ContestConnection conn(file);
        const contest::DbAccess access{conn, platform, slotOpen};
        contest::MakeContestDatabase(
            access, contest::ContestInfoFromSetup(argv[2], argc > 5 ? argv[5] : "", argv[3],
                                                  "SINGLE-OP", "MIXED", argv[4]));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        std::filesystem::remove(file);
        return 1;
    }
    std::cout << "Made " << file.string() << "\n";
    return 0;
}
