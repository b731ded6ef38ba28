// Readers beside writers, with real processes: every command that reads a
// table rolls back a change a killed writer left half done, or waits for
// one in progress, and never prints a record no reported state held; the
// journal is found beside the file itself whatever path reaches it; no
// empty or leftover journal or temporary file locks a table out. POSIX
// only: strace, kills and a second user.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "messages.h"
#include "table_file.h"

namespace tbl::cli {
namespace {

using test::Bytes;
using test::FolderTest;
using test::writeText;

struct Ran {
  int code = -1;  // -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs argv (no shell) with its output in files named after tag, so that
// each thread of a test can run its own.
Ran runArgv(const std::vector<std::string>& argv, const std::string& tag) {
  const std::string outFile = tag + ".out", errFile = tag + ".err";
  const pid_t pid = test::startProcess(argv, outFile, errFile);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readText(outFile),
          test::readText(errFile)};
}

std::vector<std::string> tblcliArgv(std::vector<std::string> args) {
  args.insert(args.begin(), TBLCLI_PATH);
  return args;
}

bool haveStrace() {
  return std::system("strace -V > /dev/null 2>&1") == 0;
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

class Readers : public FolderTest {
 protected:
  void SetUp() override {
    // LeakSanitizer cannot run under ptrace; leaks are the other tests' job.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }

  // HonorBase.tbl with the keys given (Edit1), Edit2 ten times the key.
  std::string honorBase(const std::string& name, const std::vector<int>& keys) {
    Bytes b;
    test::putInt32(b, static_cast<std::int32_t>(keys.size()));
    for (int k : keys) {
      test::putInt32(b, k);
      test::putInt32(b, 10 * k);
    }
    return file(name, b);
  }

  Ran tblcliRun(std::vector<std::string> args, const std::string& tag = "run") {
    return runArgv(tblcliArgv(std::move(args)), dir_.file(tag));
  }
};

// A delete killed after it cut the table: every reader rolls it back and
// reads the old table; import rolls back too, as every opener does.
TEST_F(Readers, EveryReaderRollsBackAChangeAKilledWriterLeft) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::vector<int> keys = {100, 101, 102, 103, 104, 105};
  const std::string old = dir_.file("Old/HonorBase.tbl");
  honorBase("Old/HonorBase.tbl", keys);
  writeText(dir_.file("rows.csv"), "Edit1,Edit2\r\n106,1060\r\n");
  const std::string listed = tblcliRun({"list", old}).out;
  const std::string exported = tblcliRun({"export", old}).out;
  ASSERT_NE(listed, "");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;  // empty: not compared
  };
  const std::string p = dir_.file("HonorBase.tbl");
  const Case cases[] = {
      {{"list", p}, kOk, listed},
      {{"show", p, "0"}, kOk, "Edit1\t等级\t100\nEdit2\t所需经验\t1000\n"},
      {{"export", p}, kOk, exported},
      {{"check", p}, kOk, "no findings\n"},
      {{"diff", p, old}, kOk, ""},
      {{"import", p, dir_.file("rows.csv"), "--append"}, kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    honorBase("HonorBase.tbl", keys);
    const Ran killed =
        runArgv({"strace", "-f", "-qqq", "-o", "/dev/null", "-e", "trace=ftruncate", "-e",
                 "inject=ftruncate:signal=KILL:when=1", TBLCLI_PATH, "delete", p, "0"},
                dir_.file("killed"));
    ASSERT_TRUE(exists(journalPath(p))) << killed.out << killed.err;
    const Ran r = tblcliRun(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_FALSE(exists(journalPath(p)));
    Bytes expected = test::readFile(old);
    if (c.args[0] == "import") {
      expected[0] = 7;
      test::putInt32(expected, 106);
      test::putInt32(expected, 1060);
    }
    EXPECT_EQ(test::readFile(p), expected);
  }
}

// Writers in a loop (add, save, delete) beside readers in loops (list,
// show, export) on one file: every reader's output is the output of one of
// the states the writer's reported changes passed through.
TEST_F(Readers, ReadersBesideWritersSeeOnlyReportedStates) {
  const std::string p = honorBase("HonorBase.tbl", {1, 2});
  const std::vector<std::vector<std::string>> reads = {
      {"list", p}, {"show", p, "1"}, {"export", p}};
  std::map<std::string, std::set<std::string>> states;  // by command
  auto snapshot = [&] {
    for (const auto& args : reads) {
      const Ran r = tblcliRun(args, "snapshot");
      ASSERT_EQ(r.code, kOk) << r.err;
      states[args[0]].insert(r.out);
    }
  };
  snapshot();

  std::atomic<bool> stop = false;
  std::vector<std::thread> readers;
  std::vector<std::vector<Ran>> seen(reads.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    readers.emplace_back([&, i] {
      while (!stop) seen[i].push_back(tblcliRun(reads[i], "reader" + std::to_string(i)));
    });
  }
  // Each round keeps at least two records, so that show 1 always has one.
  int key = 10;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int changes = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"add", p, "Edit1=" + std::to_string(++key)},
          {"save", p, "1", "Edit2=" + std::to_string(++key)},
          {"delete", p, "0"}}) {
      const Ran r = tblcliRun(change, "writer");
      ASSERT_EQ(r.code, kOk) << r.err;
      ++changes;
      snapshot();
    }
  }
  stop = true;
  for (std::thread& t : readers) t.join();

  EXPECT_GE(changes, 3);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(reads[i][0]);
    EXPECT_GT(seen[i].size(), 2u);
    for (const Ran& r : seen[i]) {
      EXPECT_EQ(r.code, kOk) << r.err;
      EXPECT_TRUE(states[reads[i][0]].count(r.out)) << "a state never reported:\n" << r.out;
    }
  }
}

// A table reached through a symbolic link: the killed writer's journal is
// beside the file itself, so a writer through the real path rolls it back
// before its own change, which then stays.
TEST_F(Readers, EveryPathToATableFindsItsOneJournal) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::string real = honorBase("real/HonorBase.tbl", {100});
  std::filesystem::create_directories(dir_.file("link"));
  const std::string link = dir_.file("link/HonorBase.tbl");
  ASSERT_EQ(::symlink("../real/HonorBase.tbl", link.c_str()), 0);

  runArgv({"strace", "-f", "-qqq", "-o", "/dev/null", "-e", "inject=fsync:signal=KILL:when=3",
           TBLCLI_PATH, "add", link, "Edit1=200"},
          dir_.file("killed"));
  EXPECT_FALSE(exists(link + "-journal"));
  EXPECT_TRUE(exists(real + "-journal"));
  Ran r = tblcliRun({"add", real, "Edit1=300"});
  EXPECT_EQ(r.code, kOk) << r.err;
  r = tblcliRun({"list", link});
  EXPECT_EQ(r.code, kOk) << r.err;
  EXPECT_EQ(r.out, "100\t1000\n300\t0\n");

  // A whole-file write through the link replaces the file, not the link.
  writeText(dir_.file("rows.csv"), "Edit1\r\n7\r\n");
  r = tblcliRun({"import", link, dir_.file("rows.csv")});
  EXPECT_EQ(r.code, kOk) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(tblcliRun({"list", real}).out, "7\t0\n");
}

// An empty journal in a folder the user cannot write: readers read the
// table, and so does a writer, which empties the journal it cannot remove.
TEST_F(Readers, AnEmptyJournalInAFolderTheUserCannotWriteLocksNobodyOut) {
  std::vector<std::string> asUser;
  if (::geteuid() == 0) {
    asUser = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    if (runArgv({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"},
                dir_.file("probe"))
            .code != 0) {
      GTEST_SKIP() << "cannot run as another user (setpriv)";
    }
  }
  const std::string folder = dir_.file("ro");
  const std::string p = honorBase("ro/HonorBase.tbl", {100});
  writeText(journalPath(p), "");
  for (const std::string& f : {p, journalPath(p)}) ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  auto run = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = asUser;
    argv.push_back(TBLCLI_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return runArgv(argv, dir_.file("user"));
  };
  for (int i = 0; i < 2; ++i) {
    const Ran r = run({"list", p});
    EXPECT_EQ(r.code, kOk) << r.err;
    EXPECT_EQ(r.out, "100\t1000\n");
  }
  EXPECT_TRUE(exists(journalPath(p)));
  const Ran added = run({"add", p, "Edit1=5"});
  EXPECT_EQ(added.code, kOk) << added.err;
  EXPECT_EQ(run({"list", p}).out, "100\t1000\n5\t0\n");
  ::chmod(folder.c_str(), 0755);
}

// A reader that cannot read the records says which file and which step.
TEST_F(Readers, AReadFailureNamesTheFileAndTheStep) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::string p = honorBase("HonorBase.tbl", {100});
  const Ran r = runArgv({"strace", "-f", "-qqq", "-o", "/dev/null", "-P", p, "-e",
                         "inject=pread64:error=EIO", TBLCLI_PATH, "list", p},
                        dir_.file("eio"));
  EXPECT_EQ(r.code, kCannotOpen);
  EXPECT_EQ(r.err, "tblcli: cannot read " + p + ": read the records: Input/output error\n");
}

// Temporary files of whole-file writes: the next writer removes those
// nobody holds (their writer is gone) and leaves those held and any other
// file alone.
TEST_F(Readers, TheNextWriterRemovesLeftoverTemporaryFiles) {
  const std::string p = honorBase("HonorBase.tbl", {100});
  for (const char* name : {"HonorBase.tbl.new-1", "HonorBase.tbl.new-22", "HonorBase.tbl.new-x",
                           "HonorBase.tbl.new-", "Other.tbl.new-3", "HonorBase.tbl.new-4"}) {
    writeText(dir_.file(name), "left");
  }
  const int held = ::open(dir_.file("HonorBase.tbl.new-4").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(tblcliRun({"list", p}).code, kOk);  // a reader removes nothing
  EXPECT_TRUE(exists(dir_.file("HonorBase.tbl.new-1")));
  EXPECT_EQ(tblcliRun({"add", p, "Edit1=1"}).code, kOk);
  ::close(held);
  for (const char* gone : {"HonorBase.tbl.new-1", "HonorBase.tbl.new-22"}) {
    EXPECT_FALSE(exists(dir_.file(gone))) << gone;
  }
  for (const char* kept :
       {"HonorBase.tbl.new-x", "HonorBase.tbl.new-", "Other.tbl.new-3", "HonorBase.tbl.new-4"}) {
    EXPECT_TRUE(exists(dir_.file(kept))) << kept;
  }

  // What a killed import leaves, the next import removes.
  if (!haveStrace()) return;
  writeText(dir_.file("rows.csv"), "Edit1\r\n7\r\n");
  runArgv({"strace", "-f", "-qqq", "-o", "/dev/null", "-e", "inject=rename:signal=KILL",
           TBLCLI_PATH, "import", p, dir_.file("rows.csv")},
          dir_.file("killed"));
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      n += name.starts_with("HonorBase.tbl.new-") && name.size() > 18 &&
           std::isdigit(static_cast<unsigned char>(name.back()));
    }
    return n;
  };
  // Its open removed new-4, no longer held; its own is left.
  EXPECT_EQ(temporaries(), 1);
  EXPECT_EQ(tblcliRun({"import", p, dir_.file("rows.csv")}).code, kOk);
  EXPECT_EQ(temporaries(), 0);
}

// Whether a process other than this one holds the file open: /proc's
// descriptors name it by device and inode.
bool openedElsewhere(const struct stat& file) {
  std::error_code error;
  const std::string self = std::to_string(::getpid());
  for (const auto& proc : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = proc.path().filename().string();
    if (pid == self || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    std::error_code denied;
    for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", denied)) {
      struct stat st {};
      if (::stat(fd.path().c_str(), &st) == 0 && st.st_dev == file.st_dev &&
          st.st_ino == file.st_ino) {
        return true;
      }
    }
  }
  return false;
}

// An import (or git) may rename another file over a table between a
// writer's open and its lock: the writer opens the path again, so that
// what it reports as written is in the file the path names. The first lock
// is held back until the file is replaced.
TEST_F(Readers, AWriterOpensAgainAFileReplacedBeforeItsLock) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::string p = honorBase("HonorBase.tbl", {1});
  const std::string held = dir_.file("held.tbl");  // a second name for the file first opened
  ASSERT_EQ(::link(p.c_str(), held.c_str()), 0);
  struct stat first {};
  ASSERT_EQ(::stat(p.c_str(), &first), 0);
  const std::string replacement = honorBase("new.tbl", {2});

  const pid_t pid = test::startProcess(
      {"strace", "-f", "-qqq", "-o", "/dev/null", "-e", "trace=flock", "-e",
       "inject=flock:delay_enter=1500000:when=1", TBLCLI_PATH, "add", p, "Edit1=3", "Edit2=30"},
      dir_.file("add.out"), dir_.file("add.err"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!openedElsewhere(first) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(::rename(replacement.c_str(), p.c_str()), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kOk) << test::readText(dir_.file("add.err"));
  EXPECT_EQ(test::readText(dir_.file("add.out")), std::string(messages::kAddDone) + "\n");
  Bytes added;
  for (int v : {2, 2, 20, 3, 30}) test::putInt32(added, v);
  EXPECT_EQ(test::readFile(p), added) << "the record is not in the file at the path";
  Bytes untouched;
  for (int v : {1, 1, 10}) test::putInt32(untouched, v);
  EXPECT_EQ(test::readFile(held), untouched);
}

}  // namespace
}  // namespace tbl::cli

#endif  // !_WIN32
