// The nodelist's check value: CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no
// final XOR) over every byte after the header line, each line counted as ending in CR LF, up to
// the end-of-file mark. The header line carries the expected value after its last colon.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fido::nodelist {

std::uint16_t Crc16(std::uint16_t crc, std::string_view data);

// text is the whole list without its ^Z and what follows it.
std::uint16_t NodelistCrc(std::string_view text);

// The decimal value after the last colon of the header line (a comment line); none when the
// line has none (point lists and segments often carry no check value).
std::optional<std::uint16_t> HeaderCrc(std::string_view headerLine);

}  // namespace fido::nodelist
