// Two writers of one orvex.ini in two processes, and a sysop's hand edit: each write changes only
// its own key against the file as it is on disk, so nobody's keys are lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

// Set only in a writer's environment. It both turns the child test on and carries the prefix of
// that writer's keys.
constexpr const char* kWriterVariable = "ORVEX_PROFILE_WRITER";
constexpr int kKeysPerWriter = 150;

std::string Query(HINI profile, const char* app, const std::string& key) {
  char value[80];
  PrfQueryProfileString(profile, app, key.c_str(), "(none)", value, sizeof value);
  return value;
}

// The writer's body, run in a child process of this test program: kKeysPerWriter keys of its
// own, each written by a call of its own, as positions are saved.
TEST(ProfileWriterChild, Run) {
  const char* prefix = std::getenv(kWriterVariable);
  // A skipped test still counts as a success, so a good exit alone does not prove that a writer
  // wrote; the parent's key count does.
  if (prefix == nullptr) GTEST_SKIP() << "only run as a writer process";
  // The name is relative: it resolves in the directory StartWriter makes current for the child, so
  // both writers open the same file.
  HINI profile = PrfOpenProfile(NULLHANDLE, "orvex.ini");
  for (int i = 0; i < kKeysPerWriter; ++i) {
    std::string key = prefix + std::to_string(i);
    ASSERT_TRUE(PrfWriteProfileString(profile, "Positions", key.c_str(), std::to_string(i).c_str()));
  }
  PrfCloseProfile(profile);
}

pid_t StartWriter(const TempDir& dir, const std::string& prefix) {
  // The link is resolved here, in the parent. In the child, /proc/self/exe is looked up by
  // whichever process performs the exec, and the absolute target stays valid after the change of
  // directory.
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=ProfileWriterChild.Run";
  char* argv[] = {program.data(), filter.data(), nullptr};
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.push_back(std::string(kWriterVariable) + "=" + prefix);
  // The pointers are collected only once environment is complete, since a later push_back could
  // move the strings and leave them dangling.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn returns an error number rather than -1 and may leave pid unspecified on failure,
  // so -1 is set by hand.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool EndedWell(pid_t pid) {
  int status = 0;
  // The test for pid > 0 comes first because waitpid(-1) would wait for any child, not for a
  // failed start.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ProfileWriters, TwoProcessesKeepEachOthersKeys) {
  TempDir dir;
  dir.Write("orvex.ini", "[Sysop]\nnote=kept\n[Positions]\nmain=100,200,300,400\n");
  dir.Enter();
  // Both writers are started before either is waited for, so that their writes can overlap;
  // waiting in between would run them one after the other.
  pid_t first = StartWriter(dir, "first");
  pid_t second = StartWriter(dir, "second");
  EXPECT_TRUE(EndedWell(first));
  EXPECT_TRUE(EndedWell(second));

  HINI profile = PrfOpenProfile(NULLHANDLE, "orvex.ini");
  // All 2 * 150 = 300 keys are checked by value and counted, so a loss gives one number instead of
  // up to 300 messages.
  int missing = 0;
  for (const char* prefix : {"first", "second"})
    for (int i = 0; i < kKeysPerWriter; ++i)
      if (Query(profile, "Positions", prefix + std::to_string(i)) != std::to_string(i)) ++missing;
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(Query(profile, "Positions", "main"), "100,200,300,400");
  EXPECT_EQ(Query(profile, "Sysop", "note"), "kept");
  PrfCloseProfile(profile);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"orvex.ini"}) << "no temporary file stays behind";
}

// A profile opened long ago still sees, and keeps, what a sysop wrote since.
TEST(ProfileWriters, AHandEditMadeWhileOpenIsKept) {
  TempDir dir;
  dir.Enter();
  HINI profile = PrfOpenProfile(NULLHANDLE, "orvex.ini");
  ASSERT_TRUE(PrfWriteProfileString(profile, "Positions", "main", "1,2,3,4"));
  // The whole file is replaced behind the open profile, with a new key and a new section, and the
  // next query must see it without a reopen.
  dir.Write("orvex.ini", "[Positions]\nlog1=5,6,7,8\nmain=1,2,3,4\n[Колонки]\nширина=80\n");
  EXPECT_EQ(Query(profile, "Positions", "log1"), "5,6,7,8");
  ASSERT_TRUE(PrfWriteProfileString(profile, "Positions", "main", "9,9,9,9"));
  ASSERT_TRUE(PrfWriteProfileString(profile, "Positions", "nlb", "10,20,30,40"));
  // The exact text is compared: main changes in place, the new key nlb goes to the end of its own
  // section, and the section after it is untouched.
  EXPECT_EQ(dir.Read("orvex.ini"), "[Positions]\nlog1=5,6,7,8\nmain=9,9,9,9\nnlb=10,20,30,40\n[Колонки]\nширина=80\n");
  // A null value removes the key, so the query below falls back to its default.
  ASSERT_TRUE(PrfWriteProfileString(profile, "Positions", "log1", nullptr));
  EXPECT_EQ(Query(profile, "Positions", "log1"), "(none)");
  EXPECT_EQ(Query(profile, "Колонки", "ширина"), "80");
  PrfCloseProfile(profile);
}

}  // namespace
