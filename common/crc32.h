// The CRC-32 (IEEE 802.3) check value, as zip and Ethernet use it: what
// the bridge's journal seals each record with.
#pragma once

#include <cstdint>
#include <string_view>

namespace contest {

std::uint32_t Crc32(std::string_view bytes);

}  // namespace contest
