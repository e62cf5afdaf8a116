// A temporary directory entered as the current one, holding an orvex.cfg whose rescan flag stays
// inside it and the outbound "outb" that the program's outbound is pointed at: for tests of the
// core without windows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "core/the_outbound.h"
#include "support/temp_dir.h"

class OutboundDirTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("orvex.cfg", "[mailer]\nrescan_flag=rescan.flag\n");
    dir.Enter();
    std::filesystem::create_directories(dir / "outb");
    theOutbound.SetPath((dir / "outb").c_str());
  }

  TempDir dir;
};
