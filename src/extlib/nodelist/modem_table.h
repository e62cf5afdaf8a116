// Modem type numbers of the nodelist record, from the modem flags of a nodelist line.
//
// The type is that of the line's flag that comes first in this fixed table, read top to bottom
// and left to right within a row, wherever the flag stands in the line: "V32B,V34" and
// "V34,V32B" are both type 4, "V32,HST" is 10. This is how the compilers (FastLst's "exact
// type" mode) filled the byte. Flags are compared whole and in any case ("V32b" is V32B, "V34+"
// is no modem flag); old-style user flags count without their "U" ("UX75" is X75). A line
// without a modem flag gets 0.
//
//   1  X75                     ISDN X.75
//   2  V120L V120H             ISDN V.120
//   3  V110L V110H             ISDN V.110
//   4  V34
//   5  VFC
//   6  V32T
//   7  H16
//   8  V32B ZYX Z19
//   9  H14
//  10  V32
//  11  HST
//  12  V90C V90S X2C X2S
//  13  H96
//  14  PEP
//  15  CSP
//  16  V29 V33
//  17  V22 V21
//  18  ISDN                    generic ISDN (deprecated flag)
//  19  MAX
//
// Types 1-11 and their order follow the example modem type table of FastLst, the usual nodelist
// compiler: digital lines first, then the fastest analogue protocols. Types 12-19 are flags that
// table does not list, after it, fastest first.
#pragma once

#include <cstdint>
#include <string_view>

namespace fido::nodelist {

// The type of one flag, 0 when it is no modem flag.
std::uint8_t ModemTypeOfFlag(std::string_view flag);

// The type of the first modem flag in a comma-separated flag list, 0 when there is none.
std::uint8_t ModemTypeOfFlags(std::string_view flags);

}  // namespace fido::nodelist
