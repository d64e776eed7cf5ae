// The operator details file "OpDetails.txt": who operated the station and
// how the contest was set up, one "Key:value" line per window field.
// Works with: export_support (fields, saving); written after each export.
#pragma once

#include <filesystem>
#include <ostream>

#include "export_support.h"

namespace morvel {

// The 17 lines, each key directly followed by its field's text as typed,
// made one line (OneLineEach), each line ended by CR LF. Throws std::runtime_error when the stream
// fails.
void WriteOperatorDetails(std::ostream& out, const ReportFields& fields);

// Creates or replaces folder + "OpDetails.txt" with those lines, written in
// full or not at all; returns the file. Throws with the file system's
// reason when it cannot be written.
std::filesystem::path SaveOperatorDetails(const std::filesystem::path& folder,
                                          const ReportFields& fields);

}  // namespace morvel
