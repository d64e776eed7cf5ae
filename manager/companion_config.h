// The companion application's contest configuration block "Pellix.cf3":
// 3240 bytes made from the setup fields and fixed defaults.
// Works with: date_time.h for the day after the start date; the manager's
// form writes the block beside the contest database.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace morvel {

inline constexpr std::size_t kCompanionConfigSize = 3240;
inline constexpr const char* kCompanionConfigName = "Pellix.cf3";

// The setup fields that go into the block, as typed.
struct CompanionConfigFields {
    std::string callSign;     // station callsign field
    std::string contestName;  // contest name field
    std::string category;     // category field
    std::string startDate;    // start-date field, "yyyy-mm-dd" or empty
};

// The day after a start date "yyyy-mm-dd" (year in characters 1 to 4, month
// in 6 and 7, day in 9 and 10), written the same way. Throws
// ConversionError naming the date when those characters are not a date, or
// when the day after falls past the year 9999.
std::string DayAfter(const std::string& startDate);

// The whole block. Throws as DayAfter does for a start date that is not a
// date; nothing is written then.
std::string CompanionConfigBlock(const CompanionConfigFields& fields);

// Writes the block to the stream; throws when the stream fails.
void WriteCompanionConfig(std::ostream& out, const CompanionConfigFields& fields);

// Replaces the file by the block through a temporary file, so that a failure
// leaves the older file whole. The block is made before the file is touched.
void WriteCompanionConfig(const std::filesystem::path& file, const CompanionConfigFields& fields);

}  // namespace morvel
