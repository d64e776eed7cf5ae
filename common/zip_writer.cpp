#include "zip_writer.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "crc32.h"
#include "platform.h"

namespace contest {

namespace {

void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The file's time of last change as the archive's MS-DOS date and time
// (local time, two-second steps, from 1980).
std::pair<unsigned, unsigned> DosTimeOf(const std::filesystem::path& file) {
    std::error_code ec;
    const auto changed = std::filesystem::last_write_time(file, ec);
    const std::time_t t =
        ec ? std::time(nullptr)
           : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(changed));
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    if (local.tm_year < 80) return {0, (1 << 5) | 1};  // 1980-01-01
    const unsigned time = (static_cast<unsigned>(local.tm_hour) << 11) |
                          (static_cast<unsigned>(local.tm_min) << 5) |
                          (static_cast<unsigned>(local.tm_sec) / 2);
    const unsigned date = (static_cast<unsigned>(local.tm_year - 80) << 9) |
                          (static_cast<unsigned>(local.tm_mon + 1) << 5) |
                          static_cast<unsigned>(local.tm_mday);
    return {time, date};
}

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad())
        throw std::runtime_error("Cannot read \"" + TextOfPath(file) + "\" for the ZIP archive.");
    return bytes.str();
}

constexpr unsigned kVersion = 20;        // 2.0: what a stored file needs
constexpr unsigned kUtf8Names = 0x0800;  // general purpose flag 11

}  // namespace

void WriteZipArchive(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries) {
    if (entries.size() >= 0xFFFF) throw std::runtime_error("Too many files for one ZIP archive.");
    std::filesystem::path partial = archive;
    partial += ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot write \"" + TextOfPath(partial) + "\".");
    std::string central;
    std::uint64_t offset = 0;
    try {
        for (const ZipEntry& e : entries) {
            const std::string data = ReadWhole(e.file);
            if (offset + data.size() + 30 + e.name.size() >
                std::numeric_limits<std::uint32_t>::max())
                throw std::runtime_error("The ZIP archive would pass 4 GB at \"" + e.name + "\".");
            const auto [time, date] = DosTimeOf(e.file);
            const std::uint32_t crc = Crc32(data), size = static_cast<std::uint32_t>(data.size());
            std::string local;
            Put32(local, 0x04034b50);
            Put16(local, kVersion);
            Put16(local, kUtf8Names);
            Put16(local, 0);  // stored
            Put16(local, time);
            Put16(local, date);
            Put32(local, crc);
            Put32(local, size);
            Put32(local, size);
            Put16(local, static_cast<unsigned>(e.name.size()));
            Put16(local, 0);
            local += e.name;
            out << local << data;

            Put32(central, 0x02014b50);
            Put16(central, kVersion);  // made by: MS-DOS attributes, 2.0
            Put16(central, kVersion);
            Put16(central, kUtf8Names);
            Put16(central, 0);
            Put16(central, time);
            Put16(central, date);
            Put32(central, crc);
            Put32(central, size);
            Put32(central, size);
            Put16(central, static_cast<unsigned>(e.name.size()));
            Put16(central, 0);  // extra
            Put16(central, 0);  // comment
            Put16(central, 0);  // disk
            Put16(central, 0);  // internal attributes
            Put32(central, 0);  // external attributes
            Put32(central, static_cast<std::uint32_t>(offset));
            central += e.name;
            offset += local.size() + data.size();
        }
        std::string end;
        Put32(end, 0x06054b50);
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, static_cast<unsigned>(entries.size()));
        Put16(end, static_cast<unsigned>(entries.size()));
        Put32(end, static_cast<std::uint32_t>(central.size()));
        Put32(end, static_cast<std::uint32_t>(offset));
        Put16(end, 0);
        out << central << end;
        out.close();
        if (!out) throw std::runtime_error("Cannot write \"" + TextOfPath(partial) + "\".");
    } catch (...) {
        out.close();
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
    std::error_code ec;
    std::filesystem::rename(partial, archive, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        throw std::runtime_error("Cannot write \"" + TextOfPath(archive) + "\".");
    }
}

}  // namespace contest
