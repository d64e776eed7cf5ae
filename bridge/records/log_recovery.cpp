#include "log_recovery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "adif_parser.h"
#include "contact_logs.h"
#include "contact_messages.h"
#include "platform.h"
#include "qso_record.h"
#include "text.h"
#include "text_file.h"

namespace tarvex {

namespace {

using contest::TDateTime;

// Times compared to the second: a contact time has no fraction, a stored
// one read from text none either.
std::int64_t Seconds(TDateTime t) {
    return std::llround(t * 86'400.0);
}

constexpr std::int64_t kMatchSeconds = 60;

// A range box's text as a time; nothing when it is none.
std::optional<TDateTime> RangeTime(std::string_view text, bool endOfDay) {
    std::string s = contest::Trim(text);
    if (s.size() > 10 && (s[10] == 'T' || s[10] == 't')) s[10] = ' ';
    if (s.size() == 16) s += ":00";
    try {
        const TDateTime t = contest::ParseIsoDateTime(s);
        return s.size() == 10 && endOfDay ? t + contest::EncodeTime(23, 59, 59) : t;
    } catch (const contest::ConversionError&) {
        return std::nullopt;
    }
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
    return text;
}

// A stored row as the match reads it.
struct StoredContact {
    std::string callSign, iBand;
    std::int64_t seconds = 0;
};

bool SameContact(const StoredContact& a, const std::string& call, const std::string& iBand,
                 std::int64_t seconds) {
    return a.callSign == call && a.iBand == iBand &&
           std::llabs(a.seconds - seconds) <= kMatchSeconds;
}

// Where the first "<eor>" tag within [from, to) of the text ends; npos
// when there is none.
std::size_t EndOfRecordIn(std::string_view text, std::size_t from, std::size_t to) {
    for (std::optional<AdifTag> tag = NextAdifTag(text, from); tag && tag->end <= to;
         tag = NextAdifTag(text, tag->start + 1))
        if (tag->Is("EOR")) return tag->end;
    return std::string_view::npos;
}

}  // namespace

std::vector<AdifFileRecord> SplitAdifFile(std::string_view text) {
    std::vector<AdifFileRecord> records;
    std::size_t pos = 0;
    std::size_t recordStart = std::string_view::npos;  // the first tag of the record being read
    int line = 1;
    std::size_t countedTo = 0;  // line counts the line ends before this offset
    const auto lineAt = [&](std::size_t offset) {
        line +=
            static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(countedTo),
                                        text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        countedTo = offset;
        return line;
    };
    const auto close = [&](std::size_t end) {
        if (recordStart == std::string_view::npos) return;
        records.push_back(
            {contest::Trim(text.substr(recordStart, end - recordStart)), lineAt(recordStart)});
        recordStart = std::string_view::npos;
    };

    while (pos < text.size()) {
        const std::optional<AdifTag> tag = NextAdifTag(text, pos);
        if (!tag) break;
        pos = tag->end;
        if (!tag->field) {
            if (tag->Is("EOH")) recordStart = std::string_view::npos;  // that was the header
            if (tag->Is("EOR")) close(pos);
            continue;
        }
        if (recordStart == std::string_view::npos) recordStart = tag->start;
        const std::string digits(tag->length);
        if (!contest::AllDigits(digits) || digits.size() > 9) continue;  // the reader names it
        const std::size_t n = std::stoul(digits);
        if (n > text.size() - pos) break;  // the value runs past the end: the last record
        // A length that runs over the record's "<eor>" ends the record
        // there (its reader refuses it), so that it cannot take the next
        // record with it.
        if (const std::size_t end = EndOfRecordIn(text, pos, pos + n);
            end != std::string_view::npos) {
            pos = end;
            close(pos);
            continue;
        }
        pos += n;
    }
    close(text.size());
    return records;
}

RecoveryRange ParseRecoveryRange(std::string_view from, std::string_view to) {
    const auto read = [](std::string_view text, bool endOfDay) {
        if (const auto t = RangeTime(text, endOfDay)) return *t;
        throw contest::ConversionError(
            "'" + std::string(text) +
            "' is not a time of the range (yyyy-mm-dd, yyyy-mm-dd hh:nn or yyyy-mm-dd hh:nn:ss)");
    };
    const RecoveryRange range{read(from, false), read(to, true)};
    if (range.to < range.from)
        throw contest::ConversionError("The range ends (" + std::string(to) +
                                       ") before it starts (" + std::string(from) + ")");
    return range;
}

RecoveryRange DefaultRecoveryRange(std::string_view contestDate, TDateTime utcNow) {
    const std::string date = contest::Trim(contestDate).substr(0, 10);
    const std::optional<TDateTime> start =
        date.size() == 10 ? RangeTime(date, false) : std::nullopt;
    return {start && *start <= utcNow ? *start : std::trunc(utcNow), utcNow};
}

std::string RangeEndText(TDateTime t) {
    const std::string text = contest::FormatIsoDateTime(t);
    // "hh:nn" reads as hh:nn:00: a time with seconds keeps them.
    return contest::EndsWith(text, ":00") ? text.substr(0, 16) : text;
}

RecoveryPlan PlanRecovery(std::string_view fileText, const RecoveryRange& range,
                          const std::vector<contest::LogRow>& stored) {
    // The file's bytes are read as a received datagram's are.
    const std::string text = DecodeDatagram(fileText);
    std::vector<StoredContact> log;
    log.reserve(stored.size());
    for (const contest::LogRow& row : stored)
        if (!row.timeText.empty())
            log.push_back({contest::UpperCase(contest::Trim(row.callSign)),
                           contest::Trim(row.iBand),
                           Seconds(contest::ParseIsoDateTime(row.timeText))});

    const std::int64_t from = Seconds(range.from), to = Seconds(range.to);
    const auto inRange = [&](std::int64_t s) { return s >= from && s <= to; };
    RecoveryPlan plan;
    for (const AdifFileRecord& r : SplitAdifFile(text)) {
        const std::string where = "line " + std::to_string(r.line) + ": ";
        TQsoRecord q;
        TStationState station;
        try {
            ParseAdifRecord(r.text, q, station, 0);
        } catch (const AdifRecordError& e) {
            // Its day tells whether it belongs to the range, when it reads.
            if (const auto day = RecordDate(r.text);
                day && !(Seconds(*day + 1) > from && Seconds(*day) <= to)) {
                ++plan.outsideRange;
                continue;
            }
            const std::string call = q.callSign.empty() ? e.call() : q.callSign;
            plan.unusable.push_back(where + (call.empty() ? "" : call + ": ") + e.what());
            continue;
        }
        const std::int64_t at = Seconds(q.zDTime);
        if (!inRange(at)) {
            ++plan.outsideRange;
            continue;
        }
        if (q.iBand.empty()) {
            plan.unusable.push_back(where + ContactName(q) + ": " + NoBandReason(q));
            continue;
        }
        ++plan.contacts;
        const auto same = [&](const StoredContact& s) {
            return SameContact(s, q.callSign, q.iBand, at);
        };
        if (std::any_of(log.begin(), log.end(), same)) {
            ++plan.alreadyLogged;
            continue;
        }
        if (std::any_of(plan.missing.begin(), plan.missing.end(), [&](const RecoveryItem& m) {
                return same({m.callSign, m.iBand, Seconds(m.time)});
            })) {
            ++plan.repeated;
            continue;
        }
        const std::string hhmm = contest::FormatIsoDateTime(q.zDTime).substr(11, 5);
        plan.missing.push_back({r.text, q.zDTime, q.callSign, q.iBand, ContactName(q),
                                q.callSign + " " + hhmm.substr(0, 2) + hhmm.substr(3, 2)});
    }
    std::stable_sort(plan.missing.begin(), plan.missing.end(),
                     [](const RecoveryItem& a, const RecoveryItem& b) {
                         return Seconds(a.time) < Seconds(b.time);
                     });
    return plan;
}

std::vector<std::string> RecoveryListLines(const RecoveryPlan& plan, const RecoveryRange& range) {
    std::string head = "WSJT-X's log from " + RangeEndText(range.from) + " to " +
                       RangeEndText(range.to) +
                       " UTC: " + Plural(plan.contacts, "contact", "contacts") + ", " +
                       std::to_string(plan.alreadyLogged) + " already logged";
    if (plan.repeated > 0) head += ", " + Plural(plan.repeated, "repeated", "repeated");
    head += plan.missing.empty()
                ? ", nothing to recover."
                : ", " + Plural(plan.missing.size(), "contact", "contacts") + " to recover:";
    std::vector<std::string> lines{head};
    for (const RecoveryItem& item : plan.missing) lines.push_back("  " + item.name);
    if (!plan.unusable.empty()) {
        lines.push_back(Plural(plan.unusable.size(), "record", "records") +
                        " of the range cannot be used:");
        for (const std::string& u : plan.unusable) lines.push_back("  " + u);
    }
    return lines;
}

std::string RecoverySummary(const RecoveryPlan& plan, const RecoveryOutcome& outcome) {
    std::string text = Plural(plan.contacts, "contact", "contacts") +
                       " in WSJT-X's log for this contest, " + std::to_string(plan.alreadyLogged) +
                       " already logged";
    if (plan.repeated > 0) text += ", " + std::to_string(plan.repeated) + " repeated in the file";
    if (outcome.recovered.empty() && outcome.notRecovered.empty())
        text += ", nothing to recover";
    else
        text += ", " + std::to_string(outcome.recovered.size()) + " recovered" +
                (outcome.recovered.empty() ? "" : ": " + Joined(outcome.recovered));
    if (!outcome.notRecovered.empty())
        text += "; " + std::to_string(outcome.notRecovered.size()) +
                " not recovered: " + Joined(outcome.notRecovered);
    text += ".";
    if (!plan.unusable.empty()) {
        text += "\n" + Plural(plan.unusable.size(), "record", "records") + " cannot be used:";
        for (const std::string& u : plan.unusable) text += "\n" + u;
    }
    return text;
}

std::vector<std::filesystem::path> WsjtxLogFiles(const std::filesystem::path& defaultLog) {
    namespace fs = std::filesystem;
    std::vector<fs::path> logs{defaultLog};
    const fs::path dataFolder = defaultLog.parent_path();
    const std::string prefix = contest::TextOfPath(dataFolder.filename()) + " - ";
    std::vector<fs::path> rigs;
    std::error_code error;
    for (fs::directory_iterator it(dataFolder.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = contest::TextOfPath(it->path().filename());
        const fs::path log = it->path() / defaultLog.filename();
        if (contest::StartsWith(name, prefix) && contest::IsFile(log)) rigs.push_back(log);
    }
    std::sort(rigs.begin(), rigs.end());
    logs.insert(logs.end(), rigs.begin(), rigs.end());
    return logs;
}

std::filesystem::path FirstWsjtxLog(const std::filesystem::path& chosenLast,
                                    const std::filesystem::path& defaultLog) {
    if (!chosenLast.empty() && contest::IsFile(chosenLast)) return chosenLast;
    for (const std::filesystem::path& log : WsjtxLogFiles(defaultLog))
        if (contest::IsFile(log)) return log;
    return defaultLog;
}

std::filesystem::path WsjtxBrowseFolder(const std::filesystem::path& named,
                                        const std::filesystem::path& defaultLog) {
    for (const std::filesystem::path& folder :
         {named.parent_path(), defaultLog.parent_path(), defaultLog.parent_path().parent_path()})
        if (!folder.empty() && contest::IsFolder(folder)) return folder;
    return defaultLog.parent_path();
}

}  // namespace tarvex
