// The nodelist's check values checked on a thread of its own: the list is read without them,
// and what the check finds is there once it has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/the_node_list.h"
#include "support/temp_dir.h"

namespace {

TEST(NodeListCheck, RunsOffTheStartPathAndTellsAWrongCheckValue) {
  TempDir dir;
  dir.Write("orvex.cfg", "[nodelist]\npath=" + (dir / "nl").string() + "\n");
  // The header's check value does not match the lines after it.
  dir.Write("nl/NODELIST.001",
            ";A Test Nodelist for Friday, January 3, 1997 -- Day number 003 : 00001\r\n"
            "Zone,2,Gate,Here,Zed_Sysop,-Unpublished-,300\r\n"
            "Host,5020,Net,Moscow,Host_Sysop,-Unpublished-,300\r\n");
  dir.Enter();
  std::atomic<bool> done = false;
  std::thread::id checkThread;
  StartNodeListCheck([&] {
    checkThread = std::this_thread::get_id();
    done = true;
  });
  FinishNodeListCheck();
  EXPECT_TRUE(done);
  EXPECT_NE(checkThread, std::this_thread::get_id());
  EXPECT_NE(NodeListCheckNotice().find("NODELIST.001 fails its CRC check"), std::string::npos) << NodeListCheckNotice();
  // Read without the check: the lookups go on, the reading itself found nothing wrong.
  EXPECT_EQ(TheNodeList().Warning(), "");
  fido::Address host("2:5020/0");
  EXPECT_EQ(fido::NodeListOperator(TheNodeList()).Find(host), 1);
  FinishNodeListCheck();  // a second wait does nothing
}

}  // namespace
