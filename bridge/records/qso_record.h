// The bridge's current contact and the scoring bases it may be judged by.
// One TQsoRecord lives for the whole run and is reused for every datagram.
#pragma once

#include <string>

#include "date_time.h"

namespace tarvex {

// The contest rules; contest_rules.h holds what each one means.
enum class TScoringBasis { sbRD, sbVHF, sbJM, sbAnzacDay, sbNone };

struct TQsoRecord {
    // One field per contLog column the bridge fills, named as the column.
    contest::TDateTime zDTime = 0;
    std::string Mode, Band, iBand, Freq, callSign, homeSign;
    std::string rptSent, nmbSent, rptRcvd, nmbRcvd;
    std::string Country, Contnt, Multpl, Points;
    std::string WLctr, nPref, nCtry, Name, ALctr, ALctr4, nALctr, WLctr4, nWLctr;
    std::string Heading, Seq;

    // Working fields.
    bool WriteAllowed = true;
    // The contact came from WSJT-X's own log file, not over the network; set
    // with WriteAllowed where the record enters the bridge.
    bool Recovered = false;
    std::string RejectNote;
    int ContactPoints = 0;

    // How the record named the contact, for the messages about it: the
    // frequency in MHz as received (trailing zeros dropped) and the mode as
    // WSJT-X names it (the submode of an MFSK record).
    std::string FreqMhz, ModeName;
    // What the parser doubted but did not refuse (a locator that is not a
    // Maidenhead square); empty when nothing.
    std::string Warning;
};

// The station values the parser and the distance routine keep between
// contacts.
struct TStationState {
    std::string MyCall, MyGrid, OtherGrid;
};

// Empties every text field and sets the time to now; the working fields
// WriteAllowed, Recovered, RejectNote and ContactPoints stay.
void ClearContact(TQsoRecord& qso, contest::TDateTime localNow);

}  // namespace tarvex
