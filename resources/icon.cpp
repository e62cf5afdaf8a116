// The program icon (pointer 199): a blue disc holding a white envelope, drawn at start.
#include <cmath>
#include <vector>

#include "pm/pm.h"

void RegisterProgramIcon() {
  constexpr int kSize = 32;
  std::vector<ULONG> pixels(kSize * kSize, 0x00000000);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double dx = x - 15.5, dy = y - 15.5;
      ULONG& p = pixels[y * kSize + x];
      // Column 0 in row 15 gives 240.25 + 0.25, just over 240.25, so the disc covers columns 1 to
      // 30.
      if (dx * dx + dy * dy <= 15.5 * 15.5) p = 0xFF1F4E9Eu;
      bool inEnvelope = x >= 7 && x <= 24 && y >= 10 && y <= 21;
      if (inEnvelope) {
        bool edge = x == 7 || x == 24 || y == 10 || y == 21;
        bool flap = std::abs((x - 7) - (y - 10) * 3 / 2) <= 0 || std::abs((24 - x) - (y - 10) * 3 / 2) <= 0;
        p = (edge || (flap && y <= 16)) ? 0xFF0B2545u : 0xFFFFFFFFu;
      }
    }
  }
  PmRegisterPointer(199, kSize, kSize, pixels.data());
}
