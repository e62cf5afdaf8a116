// Which file a pipe name stands for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "feeds.h"
#include "pm/pipe.h"

namespace {

// Checks which file path a pipe name turns into, and which errno an open gives when that path
// cannot be used. A table of names runs through PmPipePath, and the later tests open real paths
// and FIFOs with a PipeClient. RuntimeDirScope moves the pipe directory into a fresh TempDir, so
// it has to stand before the first call that asks for that directory.
struct NameCase {
  const char* probe;
  const char* name;
  std::string path;  // relative to the pipe directory when it starts with "@"
};

const NameCase kNameCases[] = {
    {"old-style name is upper-cased", "\\PIPE\\binkd", "@BINKD"},
    {"PIPE in any case", "\\pipe\\Binkd", "@BINKD"},
    {"further backslashes separate directories", "\\Pipe\\binkd\\log1", "@BINKD/LOG1"},
    {"a path keeps its case", "/var/log/binkd/Binkd.log", "/var/log/binkd/Binkd.log"},
    {"a relative path keeps its case", "logs/Binkd.log", "logs/Binkd.log"},
    {"no name after the prefix", "\\PIPE\\", "\\PIPE\\"},
    {"another prefix", "\\PIPES\\x", "\\PIPES\\x"},
    {"forward slashes are a path", "/PIPE/x", "/PIPE/x"},
    {"empty", "", ""},
};

TEST(PipeNames, PathTable) {
  TempDir dir;
  RuntimeDirScope runtime(dir.Path().string());
  EXPECT_EQ(PmPipeDirectory(), dir.Path().string() + "/orvex/pipe");
  for (const NameCase& row : kNameCases) {
    SCOPED_TRACE(row.probe);
    // The "@BINKD/LOG1" row loses its "@" and becomes the pipe directory plus "/BINKD/LOG1". Rows
    // without "@" are compared as they are, so "\PIPE\" with nothing after it must come back
    // unchanged.
    std::string expected = row.path.starts_with("@") ? PmPipeDirectory() + "/" + row.path.substr(1) : row.path;
    EXPECT_EQ(PmPipePath(row.name), expected);
  }
  EXPECT_EQ(PmPipePath(nullptr), "");
}

TEST(PipeNames, WithoutRuntimeDirectory) {
  RuntimeDirScope runtime("");
  unsetenv("XDG_RUNTIME_DIR");
  // The effective user id keeps the fallback apart for each user: id 1000 gives
  // /tmp/orvex-1000/pipe.
  EXPECT_EQ(PmPipeDirectory(), "/tmp/orvex-" + std::to_string(geteuid()) + "/pipe");
}

TEST(PipeNames, MissingNamesGiveENOENT) {
  TempDir dir;
  RuntimeDirScope runtime(dir.Path().string());
  PipeClient client;
  EXPECT_EQ(client.Open((dir / "missing.log").c_str()), ENOENT);
  EXPECT_EQ(client.Open("\\PIPE\\MISSING"), ENOENT);  // no pipe directory yet
  ASSERT_EQ(PmMakePipeDirectory(), 0);
  EXPECT_EQ(client.Open("\\PIPE\\MISSING"), ENOENT);
  EXPECT_EQ(client.Open(""), ENOENT);
  EXPECT_EQ(client.Open(nullptr), ENOENT);
  EXPECT_EQ(client.Open(dir.Path().c_str()), EISDIR);
  EXPECT_FALSE(client.IsOpen());
}

TEST(PipeNames, PathsKeepTheirCase) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "Log").c_str(), 0600), 0);
  PipeClient client;
  EXPECT_EQ(client.Open((dir / "LOG").c_str()), ENOENT);
  EXPECT_EQ(client.Open((dir / "Log").c_str()), 0);
}

TEST(PipeNames, ForeignPipeDirectoryIsRefused) {
  TempDir dir;
  RuntimeDirScope runtime(dir.Path().string());
  ASSERT_EQ(PmMakePipeDirectory(), 0);
  ASSERT_EQ(mkfifo(PmPipePath("\\PIPE\\BINKD").c_str(), 0600), 0);
  PipeClient client;
  // The mode is loosened on the parent "orvex", not on "pipe" itself, so the check has to look
  // above the last directory.
  ASSERT_EQ(chmod((dir / "orvex").c_str(), 0777), 0);
  EXPECT_EQ(client.Open("\\PIPE\\BINKD"), EACCES);
  EXPECT_EQ(PmMakePipeDirectory(), EACCES);
  ASSERT_EQ(chmod((dir / "orvex").c_str(), 0700), 0);
  // The FIFO was there all along, so only the mode of the directory decided between EACCES and
  // success.
  EXPECT_EQ(client.Open("\\PIPE\\BINKD"), 0);
}

}  // namespace
