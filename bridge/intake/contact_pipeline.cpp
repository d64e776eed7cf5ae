#include "contact_pipeline.h"

#include <algorithm>
#include <exception>

#include "adif_parser.h"
#include "band_plan.h"
#include "contact_logs.h"
#include "contact_messages.h"
#include "contest_db.h"
#include "contest_rules.h"
#include "rework.h"
#include "scoring.h"
#include "text.h"

namespace tarvex {

namespace {

// From this band number on a contact's Name is its worked locator.
constexpr int kLocatorNameBandNumber = 30;

void NotLogged(ContactOutcome& o, const std::string& reason, std::string message) {
    o.kind = ContactOutcome::Kind::NotLogged;
    o.reason = reason;
    o.message = std::move(message);
}

// "hh:nn" of a stored time "yyyy-mm-dd hh:nn:ss".
std::string HourMinute(const std::string& timeText) {
    return timeText.substr(std::min<std::size_t>(timeText.size(), 11), 5);
}

}  // namespace

bool ParseContact(ContactOutcome& o, TStationState& station, contest::TDateTime localNow,
                  contest::TDateTime utcNow) {
    TQsoRecord& q = o.qso;
    q.WriteAllowed = true;
    q.Recovered = o.source == ContactSource::Recovered;
    try {
        ParseAdifRecord(o.record, q, station, localNow);
    } catch (const AdifRecordError& e) {
        NotLogged(o, e.what(), RefusalMessage(e, q, utcNow));
        return false;
    } catch (const std::exception& e) {
        NotLogged(o, e.what(), ContactMessage(q, e.what(), false));
        return false;
    }
    o.parsed = true;
    o.timeText = contest::FormatIsoDateTime(q.zDTime);
    // The sequence marker: the contact's time in Unix seconds.
    q.Seq = DateTextToUnixText(o.timeText);
    // A contact without a band number is no contact of the band plan.
    if (q.iBand.empty()) {
        const std::string reason = NoBandReason(q);
        NotLogged(o, reason, ContactMessage(q, reason, false));
        return false;
    }
    q.Name = contest::StrToInt(q.iBand) <= kLocatorNameBandNumber ? "" : q.WLctr;
    o.note = q.Warning;
    return true;
}

std::vector<contest::LogRow> JudgeableRows(const std::vector<contest::LogRow>& history) {
    std::vector<contest::LogRow> rows;
    rows.reserve(history.size());
    for (const contest::LogRow& row : history) {
        if (row.timeText.empty()) continue;
        try {
            contest::ParseIsoDateTime(row.timeText);
        } catch (const std::exception&) {
            continue;
        }
        rows.push_back(row);
    }
    return rows;
}

void JudgeContact(ContactOutcome& o, const ContestContext& contest, const TStationState& station,
                  const std::vector<contest::LogRow>& history) {
    TQsoRecord& q = o.qso;
    const contest::ContactKey key{q.callSign, contest::Trim(q.Freq), q.iBand, q.WLctr, o.timeText};
    for (const contest::LogRow& row : history)
        if (contest::SameContact(row, key)) {
            // The copy shows the stored contact: its points and entry number.
            o.kind = ContactOutcome::Kind::AlreadyLogged;
            q.WriteAllowed = false;
            q.Points = row.Points;
            std::int64_t stored = 0;
            if (contest::TryStrToInt64(row.Points, stored))
                q.ContactPoints = static_cast<int>(stored);
            o.entry = row.rowId;
            return;
        }

    const ScoringRule& rule = RuleOf(contest.basis);
    o.kind = ContactOutcome::Kind::Logged;
    if (!rule.score) return;
    try {
        const ScoringInputs in = ScoringInputsOf(q, station, contest.stationCall);
        q.ContactPoints = 0;
        const RulePoints scored = rule.score(in);
        o.scored = scored.counts;
        int points = scored.points;
        if (scored.counts && points > 0 && !history.empty()) {
            const std::vector<contest::LogRow> rows = JudgeableRows(history);
            if (const contest::LogRow* earlier =
                    q.Recovered ? FirstReworkFailureBeforeStored(rule.rework, rows, q.iBand,
                                                                 q.zDTime, rule.reworkHours)
                                : FirstReworkFailure(rule.rework, rows, q.iBand, q.zDTime,
                                                     rule.reworkHours)) {
                o.reworkOf = HourMinute(earlier->timeText);
                q.RejectNote = q.callSign + " Re-work time fail, ";
                points = 0;
            }
        }
        if (!scored.counts)
            o.zeroReason = "not scored in this contest";
        else if (points == 0 && o.reworkOf.empty())
            o.zeroReason = q.WLctr.empty() ? "no locator, so no distance" : "no points by the rule";
        q.ContactPoints = scored.counts ? points : 0;
    } catch (const std::exception& e) {
        NotLogged(o, e.what(), ContactMessage(q, e.what(), false));
        return;
    }
    q.Points = std::to_string(q.ContactPoints);
    q.Multpl.clear();
}

ContactInsert InsertOf(ContactOutcome& o) {
    TQsoRecord written = o.qso;
    ContactInsert insert = BuildContactInsert(written);
    o.calcLine = CalcLogLine(written);
    return insert;
}

void RefuseContact(ContactOutcome& o, const std::string& databaseReason) {
    const std::string reason = "the database refused it: " + databaseReason;
    NotLogged(o, reason, ContactMessage(o.qso, reason, false));
    o.calcLine.clear();
}

}  // namespace tarvex
