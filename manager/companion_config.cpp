#include "companion_config.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "date_time.h"
#include "ini_file.h"
#include "text.h"
#include "text_file.h"

namespace morvel {

namespace {

// One entry of the block: a text, a run of one byte value, or a 32-bit
// little-endian integer, at a byte offset.
struct Entry {
    enum class Kind { Text, Fill, Int32 } kind;
    std::size_t offset;
    std::string_view text;  // Kind::Text
    std::uint8_t value;     // Kind::Fill: the byte; Kind::Int32: the number
    std::size_t count;      // Kind::Fill: how many bytes
};

constexpr Entry Text(std::size_t offset, std::string_view text) {
    return {Entry::Kind::Text, offset, text, 0, 0};
}
constexpr Entry Byte(std::size_t offset, std::uint8_t value, std::size_t count = 1) {
    return {Entry::Kind::Fill, offset, {}, value, count};
}
constexpr Entry Int32(std::size_t offset, std::uint8_t value) {
    return {Entry::Kind::Int32, offset, {}, value, 0};
}

// The fixed entries after the start-date fields; the ones before them are
// written with the fields' texts in CompanionConfigBlock.
constexpr Entry kFixedHead[] = {
    Text(132, "SSB"), Text(136, " 40 m "), Text(144, "SSB"), Byte(148, 5),  Byte(152, 0xFF, 80),
    Int32(160, 1),    Int32(164, 1),       Int32(176, 3),    Int32(180, 1), Byte(280, 1),
};
constexpr Entry kFixedTail[] = {
    Text(318, "01:00"), Byte(376, 4),           Byte(380, 1),     Text(622, "SSB"),
    Text(626, "SSB"),   Text(1546, "QF44NX17"), Byte(1636, 1),    Byte(2048, 90),
    Text(2112, "Locl"), Byte(2268, 1),          Text(2276, "00"),
};

// Writes an entry over its own bytes; nothing goes past the block's end.
void Put(std::string& block, const Entry& e) {
    const auto put = [&block](std::size_t at, char c) {
        if (at < block.size()) block[at] = c;
    };
    switch (e.kind) {
        case Entry::Kind::Text:
            for (std::size_t i = 0; i < e.text.size(); ++i) put(e.offset + i, e.text[i]);
            break;
        case Entry::Kind::Fill:
            for (std::size_t i = 0; i < e.count; ++i) put(e.offset + i, static_cast<char>(e.value));
            break;
        case Entry::Kind::Int32:
            put(e.offset, static_cast<char>(e.value));
            for (std::size_t i = 1; i < 4; ++i) put(e.offset + i, 0);
            break;
    }
}

}  // namespace

std::string DayAfter(const std::string& startDate) {
    const auto notADate = [&startDate] {
        return contest::ConversionError("'" + startDate +
                                        "' is not a valid start date: enter it as yyyy-mm-dd");
    };
    if (startDate.size() < 10) throw notADate();
    const std::string_view s(startDate);
    const std::string_view y = s.substr(0, 4), m = s.substr(5, 2), d = s.substr(8, 2);
    if (!contest::AllDigits(y) || !contest::AllDigits(m) || !contest::AllDigits(d))
        throw notADate();
    const int year = contest::StrToInt(y), month = contest::StrToInt(m), day = contest::StrToInt(d);
    if (year < 1 || !contest::IsValidDate(year, month, day)) throw notADate();
    const contest::DateTimeParts next =
        contest::DecodeDateTime(contest::EncodeDate(year, month, day) + 1);
    if (next.year > 9999)  // no room for it in the block's ten characters
        throw contest::ConversionError("'" + startDate +
                                       "' has no day after it that can be written yyyy-mm-dd");
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", next.year, next.month, next.day);
    return text;
}

std::string CompanionConfigBlock(const CompanionConfigFields& f) {
    std::string block(kCompanionConfigSize, '\0');
    for (const Entry& e : {Text(0, "Ver3a"), Text(10, f.callSign), Text(28, f.callSign),
                           Text(46, f.callSign), Text(64, f.contestName), Text(98, f.category)})
        Put(block, e);
    for (const Entry& e : kFixedHead) Put(block, e);
    if (!f.startDate.empty()) {
        const std::string next = DayAfter(f.startDate);
        Put(block, Text(288, f.startDate));
        Put(block, Text(300, "01:00"));
        Put(block, Text(306, next));
    }
    for (const Entry& e : kFixedTail) Put(block, e);
    return block;
}

void WriteCompanionConfig(std::ostream& out, const CompanionConfigFields& fields) {
    const std::string block = CompanionConfigBlock(fields);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out.flush();
    if (!out) throw std::runtime_error("The companion configuration could not be written.");
}

void WriteCompanionConfig(const std::filesystem::path& file, const CompanionConfigFields& fields) {
    contest::WriteFileAtomically(file, CompanionConfigBlock(fields));
}

}  // namespace morvel
