#include "nodelist/modem_table.h"

#include <algorithm>
#include <array>

#include "nodelist/text_fields.h"

namespace fido::nodelist {

namespace {

struct ModemRow {
  std::string_view flag;
  std::uint8_t type;
};

// Constant data only: the table is used while the program's static objects are built.
constexpr std::array<ModemRow, 28> kModemTable{{
    {"X75", 1},  {"V120L", 2}, {"V120H", 2}, {"V110L", 3}, {"V110H", 3}, {"V34", 4},   {"VFC", 5},
    {"V32T", 6}, {"H16", 7},   {"V32B", 8},  {"ZYX", 8},   {"Z19", 8},   {"H14", 9},   {"V32", 10},
    {"HST", 11}, {"V90C", 12}, {"V90S", 12}, {"X2C", 12},  {"X2S", 12},  {"H96", 13},  {"PEP", 14},
    {"CSP", 15}, {"V29", 16},  {"V33", 16},  {"V22", 17},  {"V21", 17},  {"ISDN", 18}, {"MAX", 19},
}};

// The row of flag in the table, kModemTable.size() when it has none.
std::size_t RowOf(std::string_view flag) {
  for (std::size_t row = 0; row < kModemTable.size(); ++row) {
    if (EqualsIgnoreCase(flag, kModemTable[row].flag)) return row;
  }
  return kModemTable.size();
}

// Old-style user flags ("UX75") count without their "U".
std::size_t RowOfFlag(std::string_view flag) {
  std::size_t row = RowOf(flag);
  if (row == kModemTable.size() && flag.size() > 1 && (flag.front() == 'U' || flag.front() == 'u'))
    row = RowOf(flag.substr(1));
  return row;
}

}  // namespace

std::uint8_t ModemTypeOfFlag(std::string_view flag) {
  std::size_t row = RowOfFlag(flag);
  return row < kModemTable.size() ? kModemTable[row].type : 0;
}

std::uint8_t ModemTypeOfFlags(std::string_view flags) {
  // The compilers walk the table and take its first row that the line carries, so the order
  // of the flags in the line does not matter.
  std::size_t best = kModemTable.size();
  FieldReader reader(flags);
  for (std::string_view flag; reader.Next(flag);) best = std::min(best, RowOfFlag(TrimBlanks(flag)));
  return best < kModemTable.size() ? kModemTable[best].type : 0;
}

}  // namespace fido::nodelist
