#include "decode_desk.h"

#include <exception>
#include <system_error>

#include "text.h"
#include "text_file.h"

namespace tarvex {

namespace {

// The heard list is handed on at most this often while decodes keep coming.
constexpr auto kListEvery = std::chrono::seconds(1);
// Messages waiting for the desk at most: beyond, a flood's decodes are
// dropped (a decode is worth nothing minutes late), and memory stays bounded.
constexpr std::size_t kMostWaiting = 20000;

// A field of the file: no tab, no line break.
bool Plain(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return !text.empty();
}

}  // namespace

std::string HighlightsFileText(const HighlightPlanner& planner) {
    std::string text;
    planner.ForEach([&](const HighlightTarget& t, const std::string& call) {
        if (!Plain(t.peer.address) || !Plain(t.id) || !Plain(call)) return;
        text += t.peer.address + "\t" + std::to_string(t.peer.port) + "\t" +
                std::to_string(t.schema) + "\t" + t.id + "\t" + call + "\n";
    });
    return text;
}

std::vector<HighlightSend> ClearingsOf(std::string_view text) {
    std::vector<HighlightSend> sends;
    for (const std::string& line : contest::SplitLines(text)) {
        std::vector<std::string> f;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            f.push_back(line.substr(from, tab - from));
        f.push_back(line.substr(from));
        std::int64_t port = 0, schema = 0;
        if (f.size() != 5 || !contest::TryStrToInt64(f[1], port) || port < 1 || port > 65535 ||
            !contest::TryStrToInt64(f[2], schema) || f[3].empty() || f[4].empty())
            continue;
        HighlightSend s;
        s.to = {f[0], static_cast<std::uint16_t>(port)};
        s.instance = f[3];
        s.call = f[4];
        s.style = HighlightStyle::None;
        const HighlightColours none = ColoursOf(HighlightStyle::None);
        s.bytes =
            EncodeHighlightCallsign({s.instance, s.call, none.background, none.foreground, false},
                                    static_cast<std::uint32_t>(schema));
        sends.push_back(std::move(s));
    }
    return sends;
}

DecodeDesk::DecodeDesk(contest::Platform& platform) : platform_(platform) {}

DecodeDesk::~DecodeDesk() {
    worker_.Stop();
}

void DecodeDesk::Start() {
    worker_.Start();
}

void DecodeDesk::Stop() {
    worker_.Stop();
    // The thread has ended: the monitor is this thread's now. The colours
    // are taken back here and at once.
    const DecodeUpdate cleared = monitor_.ClearAll();
    if (!cleared.send.empty() && outputs_.send) outputs_.send(cleared.send);
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(folder_ / kHighlightsFileName, ignored);
    }
}

DecodeContest DecodeDesk::contest() const {
    DecodeContest c;
    c.basis = basis_;
    c.stationBox = stationBox_;
    // The log in memory; empty for a call never logged (or no log open).
    c.history = [this](std::string_view call) {
        const auto it = log_.find(std::string(call));
        return it == log_.end() ? std::vector<contest::LogRow>{} : it->second;
    };
    return c;
}

void DecodeDesk::Take(std::string bytes, WsjtxPeer from) {
    if (worker_.Pending() >= kMostWaiting) {
        ++dropped_;
        return;
    }
    worker_.Post([this, bytes = std::move(bytes), from = std::move(from)] {
        settle(monitor_.Take(bytes, from, platform_.UtcNow()));
        listening_ = monitor_.Instances() > 0;
    });
}

void DecodeDesk::SetContest(TScoringBasis basis, std::string stationBox) {
    worker_.Post([this, basis, stationBox = std::move(stationBox)] {
        basis_ = basis;
        stationBox_ = stationBox;
        settle(monitor_.SetContest(contest(), platform_.UtcNow()));
    });
}

void DecodeDesk::SetLog(std::vector<contest::LogRow> rows) {
    worker_.Post([this, rows = std::move(rows)]() mutable {
        log_.clear();
        for (contest::LogRow& row : rows) {
            const std::string call = row.callSign;
            log_[call].push_back(std::move(row));
        }
        settle(monitor_.Rejudge(platform_.UtcNow()));
    });
}

void DecodeDesk::Logged(std::vector<std::vector<contest::LogRow>> histories) {
    worker_.Post([this, histories = std::move(histories)]() mutable {
        std::vector<std::string> calls;
        for (std::vector<contest::LogRow>& rows : histories) {
            if (rows.empty()) continue;
            calls.push_back(rows.front().callSign);
            log_[calls.back()] = std::move(rows);
        }
        for (const std::string& call : calls)
            settle(monitor_.ContactLogged(call, platform_.UtcNow()));
    });
}

void DecodeDesk::SetHighlighting(bool on) {
    worker_.Post([this, on] { settle(monitor_.SetHighlighting(on)); });
}

void DecodeDesk::SetFolder(std::filesystem::path folder) {
    worker_.Post([this, folder = std::move(folder)] {
        folder_ = folder;
        // A run that ended without taking its colours back left them here.
        const std::filesystem::path file = folder_ / kHighlightsFileName;
        try {
            if (!contest::IsFile(file)) return;
            const std::vector<HighlightSend> left = ClearingsOf(contest::ReadTextFile(file));
            if (!left.empty() && outputs_.send) outputs_.send(left);
            std::filesystem::remove(file);
        } catch (const std::exception& e) {
            if (outputs_.problem) outputs_.problem(e.what());
        }
        fileDirty_ = true;
    });
}

void DecodeDesk::Tick() {
    worker_.Post([this] {
        settle(monitor_.Tick(platform_.UtcNow()), true);
        listening_ = monitor_.Instances() > 0;
        keepFile();
    });
}

void DecodeDesk::settle(DecodeUpdate update, bool tick) {
    if (!update.send.empty()) {
        fileDirty_ = true;
        if (outputs_.send) outputs_.send(update.send);
    }
    if (!update.problem.empty() && update.problem != problem_ && outputs_.problem)
        outputs_.problem(update.problem);
    if (!update.problem.empty()) problem_ = update.problem;
    listDirty_ = listDirty_ || update.listChanged;
    // While decodes wait, the list is made again only now and then: a
    // flood costs one list a second, not one a decode.
    if (listDirty_ && (tick || worker_.Pending() == 0 ||
                       std::chrono::steady_clock::now() - listed_ >= kListEvery))
        publish();
}

void DecodeDesk::publish() {
    listDirty_ = false;
    listed_ = std::chrono::steady_clock::now();
    if (outputs_.heard) outputs_.heard(monitor_.Rows());
}

void DecodeDesk::keepFile() {
    if (!fileDirty_ || folder_.empty()) return;
    fileDirty_ = false;
    const std::filesystem::path file = folder_ / kHighlightsFileName;
    try {
        if (monitor_.HighlightsSet() == 0) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            return;
        }
        contest::WriteFileAtomically(file, HighlightsFileText(monitor_.Planner()),
                                     contest::Durability::Unsynced);
    } catch (const std::exception& e) {
        // Only the colours of a crash are at stake: told once.
        if (outputs_.problem && problem_ != e.what()) outputs_.problem(e.what());
        problem_ = e.what();
    }
}

}  // namespace tarvex
