// The records of the bridge's journal of received contacts, and the reading
// of a journal's bytes: the receipts not yet finished, the highest id in it,
// where the next record goes, and the bytes that no record could be read
// from.
// Works with: PendingStore, which writes these records and acts on what the
// reading finds.
//
// Each record ends in a CRC-32 of its own fields:
//   R <id> <unix ms> <length> <crc>\n<length bytes>\n   a received datagram
//   D <id> <crc>\n                                      its contact is finished
// A finish mark finishes the last receipt of its id before it. After the
// records the file holds zeros to its end: space set aside for records to
// come, so that a disk that fills up still takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

struct Receipt {
    std::uint64_t id = 0;  // never 0 for a stored one; 0 for a datagram that holds no contact
    std::int64_t receivedMs = 0;   // Unix time of receipt, milliseconds
    std::string bytes;             // the datagram as received
    std::uint16_t senderPort = 0;  // where it came from (not kept in the file)
    std::string senderAddress;     // its address, "127.0.0.1" or "::1"; empty when not known
};

namespace journal {

// The longest first line of a record, its newline not counted.
inline constexpr std::size_t kMaxHeadLength = 200;

std::string ReceiptRecord(const Receipt& r);
std::string FinishRecord(std::uint64_t id);

struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Reading {
    std::vector<Receipt> unfinished;    // in file order
    std::uint64_t highestId = 0;        // of every record read, finish marks included
    std::vector<ByteRange> unreadable;  // damaged bytes, in file order
    std::size_t end = 0;                // where the next record goes
    // A last record whose writing stopped part way (a crash) lies in
    // [end, tornEnd): it is cut, not counted as damage. tornEnd == end when
    // there is none.
    std::size_t tornEnd = 0;
};

// Reads every record whose check passes: after bytes that fail it, reading
// goes on at the next record whose check passes.
Reading ReadJournal(std::string_view text);

}  // namespace journal
}  // namespace tarvex
