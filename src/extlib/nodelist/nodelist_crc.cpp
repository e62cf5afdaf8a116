#include "nodelist/nodelist_crc.h"

#include <array>
#include <charconv>
#include <cstring>

namespace fido::nodelist {

namespace {

constexpr std::uint16_t kPolynomial = 0x1021;
constexpr int kSlices = 8;
using CrcTables = std::array<std::array<std::uint16_t, 256>, kSlices>;

// tables[k][b]: the CRC of byte b followed by k zero bytes, so eight bytes are folded in with
// eight lookups and no dependency between them (slicing-by-8).
constexpr CrcTables MakeTables() {
  CrcTables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1);
    }
    tables[0][byte] = crc;
  }
  for (int k = 1; k < kSlices; ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::uint16_t previous = tables[k - 1][byte];
      tables[k][byte] = static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
    }
  }
  return tables;
}

constexpr CrcTables kTables = MakeTables();

std::uint16_t CrcByte(std::uint16_t crc, unsigned char byte) {
  return static_cast<std::uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ byte) & 0xFF]);
}

}  // namespace

std::uint16_t Crc16(std::uint16_t crc, std::string_view data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t n = data.size();
  for (; n >= kSlices; n -= kSlices, p += kSlices) {
    crc = static_cast<std::uint16_t>(kTables[7][p[0] ^ (crc >> 8)] ^ kTables[6][p[1] ^ (crc & 0xFF)] ^
                                     kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
                                     kTables[1][p[6]] ^ kTables[0][p[7]]);
  }
  for (; n > 0; --n, ++p) crc = CrcByte(crc, *p);
  return crc;
}

std::uint16_t NodelistCrc(std::string_view text) {
  std::size_t start = text.find('\n');
  if (start == std::string_view::npos) return 0;
  std::uint16_t crc = 0;
  ++start;
  // CR LF files go through in one piece per line; a bare LF is counted as CR LF.
  while (start < text.size()) {
    const char* lf = static_cast<const char*>(std::memchr(text.data() + start, '\n', text.size() - start));
    if (lf == nullptr) return Crc16(crc, text.substr(start));
    std::size_t end = static_cast<std::size_t>(lf - text.data());
    if (end > start && text[end - 1] == '\r') {
      crc = Crc16(crc, text.substr(start, end + 1 - start));
    } else {
      crc = Crc16(crc, text.substr(start, end - start));
      crc = Crc16(crc, "\r\n");
    }
    start = end + 1;
  }
  return crc;
}

std::optional<std::uint16_t> HeaderCrc(std::string_view headerLine) {
  // A list that starts with a data line has no header (flags such as IBN:24554 hold colons).
  if (!headerLine.starts_with(';')) return std::nullopt;
  while (!headerLine.empty() && (headerLine.back() == '\r' || headerLine.back() == ' ' || headerLine.back() == '\t')) {
    headerLine.remove_suffix(1);
  }
  std::size_t colon = headerLine.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view digits = headerLine.substr(colon + 1);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace fido::nodelist
