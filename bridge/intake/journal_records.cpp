#include "journal_records.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "crc32.h"

namespace tarvex::journal {

namespace {

using contest::Crc32;

std::string Hex(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

template <class T>
bool ReadNumber(std::string_view text, T& value, int base = 10) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A record's first line, read but not yet checked.
struct Head {
    char kind = 0;  // 'R' or 'D'
    std::uint64_t id = 0;
    std::int64_t receivedMs = 0;
    std::size_t length = 0;  // of the datagram, for 'R'
    std::uint32_t crc = 0;
    std::string_view sealed;  // the line less its check, which the check covers
    std::size_t lineEnd = 0;  // the position of its newline
};

std::optional<Head> HeadAt(std::string_view text, std::size_t pos) {
    const std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos || eol - pos > kMaxHeadLength) return std::nullopt;
    const std::string_view line = text.substr(pos, eol - pos);
    std::vector<std::string_view> f;
    for (std::size_t a = 0; a <= line.size();) {
        const std::size_t b = std::min(line.find(' ', a), line.size());
        f.push_back(line.substr(a, b - a));
        a = b + 1;
    }
    Head h;
    h.lineEnd = eol;
    h.sealed = line.substr(0, line.size() - f.back().size() - 1);
    if (f.size() == 5 && f[0] == "R") {
        h.kind = 'R';
        if (ReadNumber(f[1], h.id) && ReadNumber(f[2], h.receivedMs) &&
            ReadNumber(f[3], h.length) && ReadNumber(f[4], h.crc, 16))
            return h;
    } else if (f.size() == 3 && f[0] == "D") {
        h.kind = 'D';
        if (ReadNumber(f[1], h.id) && ReadNumber(f[2], h.crc, 16)) return h;
    }
    return std::nullopt;
}

struct Record {
    Head head;
    std::string_view bytes;  // of a receipt
    std::size_t size = 0;    // of the whole record
};

// The record at pos, when it is whole and its check passes.
std::optional<Record> RecordAt(std::string_view text, std::size_t pos) {
    const std::optional<Head> head = HeadAt(text, pos);
    if (!head) return std::nullopt;
    Record r{*head, {}, head->lineEnd + 1 - pos};
    if (head->kind == 'D') {
        if (Crc32(head->sealed) != head->crc) return std::nullopt;
        return r;
    }
    const std::size_t start = head->lineEnd + 1;
    if (text.size() - start < head->length + 1 || text[start + head->length] != '\n')
        return std::nullopt;
    r.bytes = text.substr(start, head->length);
    if (Crc32(std::string(head->sealed) + "\n" + std::string(r.bytes)) != head->crc)
        return std::nullopt;
    r.size = start + head->length + 1 - pos;
    return r;
}

// The bytes from pos to written (the end of what is not zero) are the start
// of a record whose writing stopped: a first line without its end, or a
// receipt whose datagram runs past what was written.
bool IsTorn(std::string_view text, std::size_t pos, std::size_t written) {
    if (text[pos] != 'R' && text[pos] != 'D') return false;
    const std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos || eol >= written) return written - pos <= kMaxHeadLength;
    const std::optional<Head> head = HeadAt(text, pos);
    return head && head->kind == 'R' && head->lineEnd + 1 + head->length + 1 > written;
}

}  // namespace

std::string ReceiptRecord(const Receipt& r) {
    const std::string head = "R " + std::to_string(r.id) + " " + std::to_string(r.receivedMs) +
                             " " + std::to_string(r.bytes.size());
    return head + " " + Hex(Crc32(head + "\n" + r.bytes)) + "\n" + r.bytes + "\n";
}

std::string FinishRecord(std::uint64_t id) {
    const std::string head = "D " + std::to_string(id);
    return head + " " + Hex(Crc32(head)) + "\n";
}

Reading ReadJournal(std::string_view text) {
    Reading out;
    std::vector<Receipt> receipts;
    std::vector<bool> finished;
    std::unordered_map<std::uint64_t, std::size_t> last;  // id -> its last receipt not finished
    std::size_t written = text.size();
    while (written > 0 && text[written - 1] == '\0') --written;

    const auto apply = [&](const Record& r) {
        out.highestId = std::max(out.highestId, r.head.id);
        if (r.head.kind == 'R') {
            last[r.head.id] = receipts.size();
            receipts.push_back({r.head.id, r.head.receivedMs, std::string(r.bytes), 0, {}});
            finished.push_back(false);
        } else if (const auto it = last.find(r.head.id); it != last.end()) {
            finished[it->second] = true;
            last.erase(it);
        }
    };

    std::size_t pos = 0;
    while (pos < written) {
        if (const std::optional<Record> r = RecordAt(text, pos)) {
            apply(*r);
            pos += r->size;
            out.end = pos;
            continue;
        }
        std::size_t next = pos + 1;
        std::optional<Record> found;
        for (; next + 1 < written; ++next)
            if ((text[next] == 'R' || text[next] == 'D') && text[next + 1] == ' ' &&
                (found = RecordAt(text, next)))
                break;
        if (found) {
            out.unreadable.push_back({pos, next});
            pos = next;
            continue;
        }
        if (IsTorn(text, pos, written)) {
            out.end = pos;
            out.tornEnd = written;
        } else {
            out.unreadable.push_back({pos, written});
            out.end = written;
        }
        break;
    }
    out.tornEnd = std::max(out.tornEnd, out.end);
    for (std::size_t i = 0; i < receipts.size(); ++i)
        if (!finished[i]) out.unfinished.push_back(std::move(receipts[i]));
    return out;
}

}  // namespace tarvex::journal
