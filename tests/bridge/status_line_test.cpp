// The status line's texts from the facts, one case each.
#include "status_line.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

using Outcome = ContactFacts::Outcome;

ListeningFacts Listening(const std::string& port = "2333") {
    return {true, port, "127.0.0.1 and ::1", ""};
}

ContactFacts Contact(Outcome outcome) {
    ContactFacts c;
    c.outcome = outcome;
    c.time = "14:48";
    c.callSign = "VK5LGT";
    c.band = "40 m";
    c.mode = "FT8";
    return c;
}

TEST(StatusLine, EachCaseReadsAsTheOperatorSeesIt) {
    ContactFacts logged = Contact(Outcome::Logged);
    logged.points = 1;
    logged.entry = "18";
    ContactFacts many = logged;
    many.points = 12;
    ContactFacts unscored = logged;  // no scoring rule: no points to tell
    unscored.points.reset();
    ContactFacts rework = Contact(Outcome::Rework);
    rework.time = "14:49";
    rework.callSign = "VK3ABC";
    rework.band = "20 m";
    rework.earlierTime = "14:33";
    rework.points = 0;
    rework.entry = "19";
    ContactFacts refused = Contact(Outcome::NotLogged);
    refused.reason = "the same contact is in the log already";
    ContactFacts fromB = logged;
    fromB.fromStation = "B";
    ContactFacts unreadable;  // a record that could not be read names nothing
    unreadable.outcome = Outcome::NotLogged;
    unreadable.reason = "'' is not a valid date";

    const struct {
        const char* what;
        StatusFacts facts;
        std::string text;
        bool warning;
    } cases[] = {
        {"listening, no contact yet",
         {Listening(), std::nullopt, 0, {}, {}, {}, {}, {}, false},
         "Listening on 127.0.0.1 and ::1 port 2333",
         false},
        {"not listening",
         {{false, "2333", "127.0.0.1 and ::1", "The address is in use"},
          {},
          0,
          {},
          {},
          {},
          {},
          {},
          false},
         "Not listening on port 2333: The address is in use",
         true},
        {"logged",
         {Listening(), logged, 0, {}, {}, {}, {}, {}, false},
         "Listening on 127.0.0.1 and ::1 port 2333\n14:48 VK5LGT 40 m FT8: logged, 1 point, #18",
         false},
        {"points in the plural",
         {Listening(), many, 0, {}, {}, {}, {}, {}, false},
         "Listening on 127.0.0.1 and ::1 port 2333\n14:48 VK5LGT 40 m FT8: logged, 12 points, #18",
         false},
        {"no scoring rule",
         {Listening(), unscored, 0, {}, {}, {}, {}, {}, false},
         "Listening on 127.0.0.1 and ::1 port 2333\n14:48 VK5LGT 40 m FT8: logged, #18",
         false},
        {"re-work",
         {Listening(), rework, 0, {}, {}, {}, {}, {}, false},
         "Listening on 127.0.0.1 and ::1 port 2333\n"
         "14:49 VK3ABC 20 m FT8: re-work of 14:33, 0 points, #19",
         false},
        {"not logged",
         {Listening(), refused, 0, {}, {}, {}, {}, {}, false},
         "Listening on 127.0.0.1 and ::1 port 2333\n"
         "14:48 VK5LGT 40 m FT8: not logged: the same contact is in the log already",
         true},
        {"not logged, nothing readable",
         {Listening(), unreadable, 0, {}, {}, {}, {}, {}, false},
         "Listening on 127.0.0.1 and ::1 port 2333\nLast contact: not logged: '' is not a valid "
         "date",
         true},
        {"one waiting",
         {Listening("3000"), logged, 1, {}, {}, {}, {}, {}, false},
         "Listening on 127.0.0.1 and ::1 port 3000\n14:48 VK5LGT 40 m FT8: logged, 1 point, #18\n"
         "1 contact waiting for the database",
         true},  // red while anything waits
        {"waiting for a fault, the first named",
         {Listening(),
          logged,
          7,
          "database is locked",
          {"VK3ABC 0412", "VK4DEF 0415", "VK5GHI 0416", "VK2JKL 0417", "ZL1MNO 0418"},
          {},
          {},
          {},
          false},
         "Listening on 127.0.0.1 and ::1 port 2333\n14:48 VK5LGT 40 m FT8: logged, 1 point, #18\n"
         "7 contacts not yet in the database (database is locked): VK3ABC 0412, VK4DEF 0415, "
         "VK5GHI 0416, VK2JKL 0417, ZL1MNO 0418, ...",
         true},
        {"one waiting for a fault, and an alert",
         {Listening(),
          std::nullopt,
          1,
          "file is not a database",
          {"VK3ABC 0412"},
          {"12 datagrams were dropped by the system before the bridge could read them"},
          {},
          {},
          false},
         "Listening on 127.0.0.1 and ::1 port 2333\n1 contact not yet in the database (file is "
         "not a database): VK3ABC 0412\n12 datagrams were dropped by the system before the "
         "bridge could read them",
         true},
        {"a contact of another computer, the network connected",
         {Listening(), fromB, 0, {}, {}, {}, {}, "Network: connected, 0 contacts to send", false},
         "Listening on 127.0.0.1 and ::1 port 2333\n"
         "14:48 VK5LGT 40 m FT8: from station B, 1 point, #18\nNetwork: connected, 0 contacts to "
         "send",
         false},
        {"the network down is a warning below what waits",
         {Listening(), logged, 0, {}, {}, {}, {}, "Network: not connected: no server", true},
         "Listening on 127.0.0.1 and ::1 port 2333\n14:48 VK5LGT 40 m FT8: logged, 1 point, #18\n"
         "Network: not connected: no server",
         true},
        {"several waiting, not listening",
         {{false, "3000", "127.0.0.1", "Permission denied"},
          std::nullopt,
          3,
          {},
          {},
          {},
          {},
          {},
          false},
         "Not listening on port 3000: Permission denied\n3 contacts waiting for the database",
         true},
    };
    for (const auto& c : cases) {
        const StatusText status = BuildStatusLine(c.facts);
        EXPECT_EQ(status.text, c.text) << c.what;
        EXPECT_EQ(status.warning, c.warning) << c.what;
    }
}

// Each part of the block in its own tone: an outcome never colours where the
// bridge listens, and what waits is red until it is gone, then good news.
StatusFacts Facts(ListeningFacts listener, std::optional<ContactFacts> contact = std::nullopt,
                  int waiting = 0, std::string news = {}) {
    StatusFacts f;
    f.listener = std::move(listener);
    f.lastContact = std::move(contact);
    f.waiting = waiting;
    f.news = std::move(news);
    return f;
}

TEST(StatusBlock, EachOutcomeInItsPartAndColour) {
    using contest::Tone;
    ContactFacts zero = Contact(Outcome::Logged);
    zero.points = 0;
    zero.reason = "no locator, so no distance";
    ContactFacts twice = Contact(Outcome::AlreadyLogged);  // the stored contact's figures
    twice.points = 2;
    twice.entry = "18";
    const struct {
        const char* what;
        StatusFacts facts;
        const StatusPart StatusBlock::*part;
        std::string text;
        Tone tone;
    } cases[] = {
        {"logged", Facts(Listening(), Contact(Outcome::Logged)), &StatusBlock::contact,
         "14:48 VK5LGT 40 m FT8: logged", Tone::Good},
        {"logged, no points and why", Facts(Listening(), zero), &StatusBlock::contact,
         "14:48 VK5LGT 40 m FT8: logged, 0 points (no locator, so no distance)", Tone::Good},
        {"re-work", Facts(Listening(), Contact(Outcome::Rework)), &StatusBlock::contact,
         "14:48 VK5LGT 40 m FT8: re-work", Tone::Caution},
        {"received twice", Facts(Listening(), Contact(Outcome::AlreadyLogged)),
         &StatusBlock::contact, "14:48 VK5LGT 40 m FT8: received twice, logged once", Tone::Good},
        {"received twice, with the stored contact's points and entry", Facts(Listening(), twice),
         &StatusBlock::contact, "14:48 VK5LGT 40 m FT8: received twice, logged once, 2 points, #18",
         Tone::Good},
        {"not logged", Facts(Listening(), Contact(Outcome::NotLogged)), &StatusBlock::contact,
         "14:48 VK5LGT 40 m FT8: not logged", Tone::Warning},
        {"not logged leaves the listener plain", Facts(Listening(), Contact(Outcome::NotLogged)),
         &StatusBlock::listener, "Listening on 127.0.0.1 and ::1 port 2333", Tone::Plain},
        {"not listening", Facts({false, "2333", "127.0.0.1 and ::1", "in use"}),
         &StatusBlock::listener, "Not listening on port 2333: in use", Tone::Warning},
        {"waiting", Facts(Listening(), std::nullopt, 2), &StatusBlock::waiting,
         "2 contacts waiting for the database", Tone::Warning},
        {"all written", Facts(Listening(), std::nullopt, 0, "All done: 3 written."),
         &StatusBlock::waiting, "All done: 3 written.", Tone::Good},
        {"news gives way to what waits",
         Facts(Listening(), std::nullopt, 1, "All done: 3 written."), &StatusBlock::waiting,
         "1 contact waiting for the database", Tone::Warning},
        {"nothing waits", Facts(Listening(), Contact(Outcome::Logged)), &StatusBlock::waiting, "",
         Tone::Plain},
    };
    for (const auto& c : cases) {
        const StatusBlock block = BuildStatusBlock(c.facts);
        EXPECT_EQ((block.*c.part).text, c.text) << c.what;
        EXPECT_EQ((block.*c.part).tone, c.tone) << c.what;
    }
}

}  // namespace
}  // namespace tarvex
