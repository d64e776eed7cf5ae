// The desk where WSJT-X's Heartbeat, Status, Decode and Close messages are
// judged, beside the intake's contact worker and never in its way: a thread
// of its own (once started), with the contest log's history of every call
// in memory, so that a decode never opens the contest file. The contact
// worker tells it the log (at opening, and when another program changed
// it) and each call's history after a contact was written.
// What it wants sent goes out from its own thread through the send
// function; the heard list is handed on at most about once a second while
// a flood lasts, and at once otherwise. What it set in WSJT-X is kept in a
// small file in the contest folder, so that the next start takes back the
// colours of a bridge that crashed.
// Works with: DecodeMonitor (the judgement and the highlights), SerialWorker
// (the thread).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "decode_monitor.h"
#include "platform.h"
#include "serial_worker.h"

namespace tarvex {

// The file of the highlights set in WSJT-X.
inline constexpr const char* kHighlightsFileName = "Tarvex.highlights";

// The file's text for what the planner has set, one line a call:
// address, port, schema, id and call, tab-separated; and the clearing
// messages for such a text (lines that do not read are passed over).
std::string HighlightsFileText(const HighlightPlanner& planner);
std::vector<HighlightSend> ClearingsOf(std::string_view text);

class DecodeDesk {
public:
    struct Outputs {
        // Highlights to send, in order; on the desk's thread.
        std::function<void(const std::vector<HighlightSend>&)> send;
        // The heard list changed: the list as it stands.
        std::function<void(std::vector<HeardRow>)> heard;
        // A fault met while judging, told once per text.
        std::function<void(const std::string&)> problem;
    };

    explicit DecodeDesk(contest::Platform& platform);
    ~DecodeDesk();
    DecodeDesk(const DecodeDesk&) = delete;
    DecodeDesk& operator=(const DecodeDesk&) = delete;

    void SetOutputs(Outputs outputs) { outputs_ = std::move(outputs); }
    void Start();
    // Judges what was posted, ends the thread, then takes back every
    // highlight set (sent on the calling thread) and removes the file.
    void Stop();

    // Each of these may be called from any thread; the work is the desk's.
    void Take(std::string bytes, WsjtxPeer from);
    void SetContest(TScoringBasis basis, std::string stationBox);
    // The whole log (read at opening or after another program wrote).
    void SetLog(std::vector<contest::LogRow> rows);
    // Contacts were written: the whole history of each call concerned.
    void Logged(std::vector<std::vector<contest::LogRow>> histories);
    void SetHighlighting(bool on);
    // The contest folder: the highlights a crashed run left there are taken
    // back, and this run keeps its own there.
    void SetFolder(std::filesystem::path folder);
    // Every second: stations and instances age, the list and the file are
    // brought up to date.
    void Tick();

    // Some WSJT-X instance is known (the log is worth checking for rows
    // other programs add).
    bool Listening() const { return listening_; }
    // Messages dropped because too many waited (a flood).
    std::uint64_t Dropped() const { return dropped_; }

private:
    void settle(DecodeUpdate update, bool tick = false);
    void publish();
    void keepFile();
    DecodeContest contest() const;

    contest::Platform& platform_;
    Outputs outputs_;
    SerialWorker worker_;
    std::atomic<bool> listening_{false};
    std::atomic<std::uint64_t> dropped_{0};

    // The desk's own.
    DecodeMonitor monitor_;
    TScoringBasis basis_ = TScoringBasis::sbNone;
    std::string stationBox_;
    std::unordered_map<std::string, std::vector<contest::LogRow>> log_;  // by call
    std::filesystem::path folder_;
    bool listDirty_ = false;
    bool fileDirty_ = false;
    std::string problem_;  // the last told
    std::chrono::steady_clock::time_point listed_{};
};

}  // namespace tarvex
