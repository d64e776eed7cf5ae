// The bridge's status line: what the window tells the operator until the
// next contact arrives (where it listens, what became of the last contact,
// how many contacts wait for the database), built from plain facts.
// Works with: the bridge's window model (bridge_form.h), which gathers the
// facts and shows the result in one label.
#pragma once

#include "view_model.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvex {

// Where the listener stands.
struct ListeningFacts {
    bool listening = false;
    std::string port;                             // as the port box holds it
    std::string addresses = "127.0.0.1 and ::1";  // the loopback addresses bound
    std::string reason;                           // why not, when not listening
};

// What became of the last contact.
struct ContactFacts {
    enum class Outcome { Logged, Rework, AlreadyLogged, NotLogged };
    Outcome outcome = Outcome::Logged;
    std::string time;           // the contact's UTC time, "hh:nn"; may be empty
    std::string callSign;       // may be empty when the record could not be read
    std::string band;           // "20 m"; may be empty
    std::string mode;           // "FT8"; may be empty
    std::optional<int> points;  // none without a scoring rule
    std::string entry;          // the log's entry number after the insert
    std::string earlierTime;    // Rework: "hh:nn" of the contact it repeats
    std::string reason;         // NotLogged: why; Logged with 0 points: why none
    std::string note;           // Logged: a doubt about a value (a locator that is none)
    std::string fromStation;    // logged at another computer of the station
};

struct StatusFacts {
    ListeningFacts listener;
    std::optional<ContactFacts> lastContact;  // none before the first contact
    int waiting = 0;                          // contacts waiting for the database
    // Why they wait, when a fault of the database or the disk holds them,
    // and the first of them in a few words ("VK3ABC 0412").
    std::string waitingCause;
    std::vector<std::string> waitingContacts;
    std::vector<std::string> alerts;  // other things in the way of logging, a line each
    std::string news;  // the intake's last good news ("All contacts that waited ... written")
    // The station's network, when the contest is shared: one line, a
    // warning while contacts cannot be shared.
    std::string network;
    bool networkWarning = false;
};

// One part of the status block: its text (lines separated by "\n") and tone.
struct StatusPart {
    std::string text;
    contest::Tone tone = contest::Tone::Plain;
};

// The status block in three parts, each replaced by its own news: where the
// bridge listens (plain, red when it does not), the last contact's outcome
// (green logged or received twice, amber a re-work, red not logged), and
// what waits or stands in the way (red while anything does; the last good
// news in green when nothing does).
struct StatusBlock {
    StatusPart listener, contact, waiting;
};
StatusBlock BuildStatusBlock(const StatusFacts& facts);

struct StatusText {
    std::string text;      // one line per fact, joined by "\n"
    bool warning = false;  // shown in red: not listening, or a contact not in the log
};

// "Listening on 127.0.0.1 and ::1 port 2333" or "Not listening on port 2333:
// <reason>"; then the last contact, e.g. "14:48 VK5LGT 40 m FT8: logged, 1
// point, #18", "14:49 VK3ABC 20 m FT8: re-work of 14:33, 0 points, #19",
// "14:50 VK9ZZ: not logged: <reason>", "14:51 VK3ABC 20 m FT8: received
// twice, logged once, 0 points, #19" (the stored contact's); then, when contacts wait, "2
// contacts waiting for the database", or with a fault in the way the
// waiting line below; then each alert. A fault or an alert is a warning.
StatusText BuildStatusLine(const StatusFacts& facts);

// The window's title, which tells two bridges apart by their ports:
// "Tarvex on port 2333 : WSJT-X -> Pellix / Morvel Software Interface :  Havrel",
// or "Tarvex, not listening on port 2333 : ..." ("Tarvex, not listening : ..."
// without a port number).
std::string WindowTitle(const ListeningFacts& listener);

// "3 contacts not yet in the database (database is locked): VK3ABC 0412,
// VK4DEF 0415, ..." ("..." when more wait than are named).
std::string WaitingLine(const StatusFacts& facts);

}  // namespace tarvex
