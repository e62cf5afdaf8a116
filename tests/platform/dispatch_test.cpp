// Message dispatch: tables, defaults, subclass chains and sends from other threads.
#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

#include "pm/pm.h"
#include "pm/testing.h"
#include "base/message_table.h"

namespace {

using Message = std::tuple<HWND, ULONG, MPARAM, MPARAM>;
// Shared by the TableDispatch tests, so each of them clears it first; a call left over from an
// earlier test would upset the size checks.
std::vector<Message> defaultSaw;
std::vector<std::string> order;

// Answers 0x5A5A where Handled answers 77, so the result alone tells which of the two ran.
MRESULT RecordingDefault(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  defaultSaw.emplace_back(hwnd, msg, mp1, mp2);
  return 0x5A5A;
}

MRESULT Handled(HWND, ULONG, MPARAM, MPARAM) { return 77; }

const MessageTable kTable[] = {{WM_COMMAND, Handled}, {WM_CLOSE, Handled}, {0, nullptr}};

TEST(TableDispatch, UnlistedMessageReachesDefaultUnchanged) {
  defaultSaw.clear();
  MRESULT r = TableDispatch(kTable, RecordingDefault, 0x1234, WM_TIMER, 0x11112222, -5);
  EXPECT_EQ(r, 0x5A5A);
  ASSERT_EQ(defaultSaw.size(), 1u);
  EXPECT_EQ(defaultSaw[0], Message(0x1234, WM_TIMER, 0x11112222, -5));
}

TEST(TableDispatch, ListedMessageNeverReachesDefault) {
  defaultSaw.clear();
  EXPECT_EQ(TableDispatch(kTable, RecordingDefault, 1, WM_CLOSE, 0, 0), 77);
  EXPECT_TRUE(defaultSaw.empty());
}

TEST(TableDispatch, IdZeroAlwaysReachesDefault) {
  defaultSaw.clear();
  // The row has a real handler, yet id 0 must not match it: the same id closes kTable, so a row
  // with it counts as the end of the table.
  const MessageTable table[] = {{0, Handled}};
  TableDispatch(table, RecordingDefault, 1, 0, 3, 4);
  EXPECT_EQ(defaultSaw.size(), 1u);
}

std::thread::id procThread;
// Notes the thread it runs on for WM_USER and adds the parameters, so 40 and 2 come back as 42 and
// show that both arguments and the result crossed the threads.
MRESULT ThreadProbeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) {
    procThread = std::this_thread::get_id();
    return mp1 + mp2;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(SendMsg, FromSecondThreadRunsOnWindowThreadAndReturnsResult) {
  WinRegisterClass(1, "ThreadProbe", ThreadProbeProc, 0, 0);
  HWND hwnd =
      WinCreateWindow(HWND_DESKTOP, "ThreadProbe", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  ASSERT_NE(hwnd, NULLHANDLE);
  MRESULT result = 0;
  bool done = false;
  std::thread sender([&] {
    result = WinSendMsg(hwnd, WM_USER, 40, 2);
    done = true;
  });
  // The sender waits inside WinSendMsg until this thread handles the message, so pumping has to
  // come before the join; the other way round both threads would wait for each other.
  EXPECT_TRUE(PmPumpUntil([&] { return done; }));
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(procThread, std::this_thread::get_id());
  WinDestroyWindow(hwnd);
}

TEST(SendMsg, UnknownHandleGoesNowhere) {
  EXPECT_EQ(WinSendMsg(0xDEADBEEF, WM_USER, 1, 2), 0);
  HWND hwnd = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  // Turns a handle that was valid into an unknown one, so the calls below cover a stale handle as
  // well as an invented one.
  WinDestroyWindow(hwnd);
  EXPECT_EQ(WinSendMsg(hwnd, WM_USER, 1, 2), 0);
  EXPECT_FALSE(WinSetWindowText(hwnd, "x"));
}

PFNWP previousProc = nullptr;
MRESULT OuterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Only this message is recorded, so others that the window gets along the way cannot disturb the
  // expected order.
  if (msg == WM_USER + 5) order.push_back("subclass");
  return previousProc(hwnd, msg, mp1, mp2);
}
MRESULT InnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER + 5) {
    order.push_back("class");
    return 9;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(Subclass, SeesMessagesBeforeThePreviousProcedure) {
  WinRegisterClass(1, "Inner", InnerProc, 0, 0);
  HWND hwnd = WinCreateWindow(HWND_DESKTOP, "Inner", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  previousProc = WinSubclassWindow(hwnd, OuterProc);
  EXPECT_EQ(previousProc, &InnerProc);
  order.clear();
  EXPECT_EQ(WinSendMsg(hwnd, WM_USER + 5, 0, 0), 9);
  EXPECT_EQ(order, (std::vector<std::string>{"subclass", "class"}));
  WinDestroyWindow(hwnd);
}

TEST(PostMsg, QueuesInOrder) {
  // InnerProc does not record WM_USER + 7 but passes it to the default procedure; the spy below
  // does the recording.
  WinRegisterClass(1, "Poster", InnerProc, 0, 0);
  HWND hwnd = WinCreateWindow(HWND_DESKTOP, "Poster", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  std::vector<MPARAM> seen;
  PmSetMessageSpy([&](HWND h, ULONG msg, MPARAM mp1, MPARAM) {
    if (h == hwnd && msg == WM_USER + 7) seen.push_back(mp1);
  });
  for (int i = 0; i < 5; ++i) WinPostMsg(hwnd, WM_USER + 7, i, 0);
  // Nothing has been pumped yet, so an empty list shows that posting only queues and does not call
  // the procedure at once.
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(PmPumpUntil([&] { return seen.size() == 5; }));
  // The spy holds references to seen and hwnd, so it has to be removed before they go out of
  // scope.
  PmSetMessageSpy(nullptr);
  EXPECT_EQ(seen, (std::vector<MPARAM>{0, 1, 2, 3, 4}));
  WinDestroyWindow(hwnd);
}

}  // namespace
