#include "op_details.h"

#include <string>
#include <vector>

namespace morvel {

void WriteOperatorDetails(std::ostream& out, const ReportFields& fields) {
    const ReportFields f = OneLineEach(fields);  // one "Key:value" line each
    WriteLines(out, {
                        "MyCall:" + f.callSign,
                        "",
                        "Name:" + f.name,
                        "Add1:" + f.address[0],
                        "Add2:" + f.address[1],
                        "Add3:" + f.address[2],
                        "Add4:" + f.address[3],
                        "Email:" + f.email,
                        "OpNames:" + f.operators,
                        "",
                        "GridLocn:" + f.grid,
                        "StartDate:" + f.startDate,
                        "Categ:" + f.category,
                        "Contest:" + f.contest,
                        "Mode:" + f.mode,
                        "",
                        "DatabaseName:" + f.dbFile,
                    });
}

std::filesystem::path SaveOperatorDetails(const std::filesystem::path& folder,
                                          const ReportFields& fields) {
    const std::filesystem::path file = folder / "OpDetails.txt";
    SaveFileReplacing(file, [&fields](std::ostream& out) { WriteOperatorDetails(out, fields); });
    return file;
}

}  // namespace morvel
