#include "nodelist/modem_table.h"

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
    {"X75", 1},   {"V120L", 2}, {"V120H", 2}, {"V110L", 3}, {"V110H", 3}, {"V34", 4},  {"VFC", 5},
    {"V32T", 6},  {"H16", 7},   {"V32B", 8},  {"ZYX", 8},   {"Z19", 8},   {"H14", 9},  {"V32", 10},
    {"HST", 11},  {"V90C", 12}, {"V90S", 12}, {"X2C", 12},  {"X2S", 12},  {"H96", 13}, {"PEP", 14},
    {"CSP", 15},  {"V29", 16},  {"V33", 16},  {"V22", 17},  {"V21", 17},  {"ISDN", 18}, {"MAX", 19},
}};

std::uint8_t LookUp(std::string_view flag) {
  for (const ModemRow& row : kModemTable) {
    if (EqualsIgnoreCase(flag, row.flag)) return row.type;
  }
  return 0;
}

}  // namespace

std::uint8_t ModemTypeOfFlag(std::string_view flag) {
  if (std::uint8_t type = LookUp(flag)) return type;
  if (flag.size() > 1 && (flag.front() == 'U' || flag.front() == 'u')) return LookUp(flag.substr(1));
  return 0;
}

std::uint8_t ModemTypeOfFlags(std::string_view flags) {
  FieldReader reader(flags);
  for (std::string_view flag; reader.Next(flag);) {
    if (std::uint8_t type = ModemTypeOfFlag(flag)) return type;
  }
  return 0;
}

}  // namespace fido::nodelist
