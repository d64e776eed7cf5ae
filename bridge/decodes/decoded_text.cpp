#include "decoded_text.h"

#include <vector>

#include "locator.h"
#include "text.h"

namespace tarvex {

namespace {

bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The part of a callsign that carries the station's own call: a digit with
// a letter somewhere before it, ending in a letter ("K1ABC", "2E0ABC",
// "VK3AAA"); "10A" (a Field Day class) and "FN42" are no base.
bool IsBasePart(std::string_view part) {
    if (part.size() < 3 || part.size() > 10 || !IsLetter(part.back())) return false;
    const std::size_t lastDigit = part.find_last_of("0123456789");
    if (lastDigit == std::string_view::npos) return false;
    for (std::size_t i = 0; i < lastDigit; ++i)
        if (IsLetter(part[i])) return true;
    return false;
}

std::vector<std::string_view> Parts(std::string_view call) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = call.find('/', start);
        parts.push_back(call.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// The decoder's marks after a message: "a1" to "a9" (decoded with a
// priori information), "q0" to "q9*" (Q65), and a "?" of low confidence.
bool IsDecoderMark(std::string_view w) {
    if (w == "?") return true;
    if (w.size() == 2 && w[0] == 'a' && IsDigit(w[1])) return true;
    return w.size() >= 2 && w.size() <= 3 && w[0] == 'q' && IsDigit(w[1]) &&
           (w.size() == 2 || IsDigit(w[2]) || w[2] == '*');
}

// A call as a message carries it, plain or hashed ("<VK3AAA>"); empty when
// the word is no call or a hash WSJT-X could not resolve ("<...>").
std::string CallOf(std::string_view w) {
    if (w.size() >= 2 && w.front() == '<' && w.back() == '>') w = w.substr(1, w.size() - 2);
    return LooksLikeCallsign(w) ? std::string(w) : std::string();
}

bool IsGrid4(std::string_view w) {
    return w.size() == 4 && w != "RR73" && IsMaidenhead(w);
}

// "-12", "+05": a signal report of two digits and its sign.
bool IsReport(std::string_view w) {
    return w.size() == 3 && (w[0] == '-' || w[0] == '+') && IsDigit(w[1]) && IsDigit(w[2]);
}

bool AllOf(std::string_view w, bool (*pred)(char)) {
    if (w.empty()) return false;
    for (char c : w)
        if (!pred(c)) return false;
    return true;
}

// A Field Day class: 1 to 32 transmitters and the letter A to F ("6A").
bool IsFieldDayClass(std::string_view w) {
    return w.size() >= 2 && w.size() <= 3 && AllOf(w.substr(0, w.size() - 1), IsDigit) &&
           w.back() >= 'A' && w.back() <= 'F';
}

// What may follow the two calls of a standard message; the grid when it
// names one. Nothing when the words are of no standard form.
std::optional<std::string> InfoGrid(const std::vector<std::string>& w, std::size_t from) {
    const std::size_t n = w.size() - from;
    const auto at = [&](std::size_t i) -> std::string_view { return w[from + i]; };
    if (n == 0) return std::string();
    if (n == 1) {
        const std::string_view x = at(0);
        if (IsGrid4(x)) return std::string(x);
        if (IsReport(x) || (x.size() == 4 && x[0] == 'R' && IsReport(x.substr(1))) || x == "RRR" ||
            x == "RR73" || x == "73")
            return std::string();
        return std::nullopt;
    }
    // An "R" before the rest acknowledges the other's report.
    const std::size_t r = at(0) == "R" ? 1 : 0;
    if (n - r == 1 && r == 1 && IsGrid4(at(1))) return std::string(at(1));
    if (n - r != 2) return std::nullopt;
    const std::string_view a = at(r), b = at(r + 1);
    // EU VHF contest: report and serial number, then the 6-character locator.
    if (a.size() == 6 && AllOf(a, IsDigit) && b.size() == 6 && IsMaidenhead(b))
        return std::string(b);
    // Field Day: class and section; RTTY Roundup: report and state or serial.
    const bool section = b.size() >= 2 && b.size() <= 3 && AllOf(b, IsLetter);
    if (IsFieldDayClass(a) && section) return std::string();
    const bool rst = a.size() == 3 && a[0] == '5' && IsDigit(a[1]) && a[2] == '9';
    if (rst && (section || (b.size() == 4 && AllOf(b, IsDigit)))) return std::string();
    return std::nullopt;
}

}  // namespace

bool LooksLikeCallsign(std::string_view text) {
    if (text.empty() || text.size() > 13) return false;
    const std::vector<std::string_view> parts = Parts(text);
    if (parts.size() > 3) return false;
    bool base = false;
    for (std::string_view part : parts) {
        if (part.empty()) return false;
        for (char c : part)
            if (!IsLetter(c) && !IsDigit(c)) return false;
        if (IsBasePart(part))
            base = true;
        else if (part.size() > 4)
            return false;
    }
    return base;
}

std::string BaseCall(std::string_view call) {
    for (std::string_view part : Parts(call))
        if (IsBasePart(part)) return std::string(part);
    return std::string(call);
}

std::optional<HeardStation> StationOfMessage(std::string_view text) {
    std::vector<std::string> w = Words(text);
    while (!w.empty() && IsDecoderMark(w.back())) w.pop_back();
    for (std::string& word : w) word = contest::UpperCase(word);
    // RTTY Roundup's "TU; " before the next caller.
    if (!w.empty() && w.front() == "TU;") w.erase(w.begin());
    if (w.size() < 2) return std::nullopt;

    HeardStation s;
    if (w[0] == "CQ" || w[0] == "QRZ") {
        std::size_t i = 1;
        // "CQ DX", "CQ TEST", "CQ NA", "CQ 123": a word that directs the call.
        const bool directed = w.size() > 2 && CallOf(w[1]).empty() &&
                              ((w[1].size() <= 4 && AllOf(w[1], IsLetter)) ||
                               (w[1].size() == 3 && AllOf(w[1], IsDigit)));
        if (directed) ++i;
        if (i >= w.size()) return std::nullopt;
        s.call = CallOf(w[i]);
        if (s.call.empty()) return std::nullopt;
        if (i + 1 < w.size()) {
            if (i + 2 != w.size() || !IsGrid4(w[i + 1])) return std::nullopt;
            s.grid = w[i + 1];
        }
        s.callingCq = true;
        return s;
    }

    // A fox's compound message: "<hound> RR73; <next hound> <fox> <report>".
    if (w.size() == 5 && w[1] == "RR73;") {
        if (CallOf(w[0]).empty() || CallOf(w[2]).empty() || !IsReport(w[4])) return std::nullopt;
        s.call = CallOf(w[3]);
        if (s.call.empty()) return std::nullopt;
        return s;
    }

    if (CallOf(w[0]).empty()) return std::nullopt;
    s.call = CallOf(w[1]);
    if (s.call.empty()) return std::nullopt;
    const std::optional<std::string> grid = InfoGrid(w, 2);
    if (!grid) return std::nullopt;
    s.grid = *grid;
    return s;
}

}  // namespace tarvex
