// Real faults under the real tblcli: strace kills it, or makes a system call
// fail, at every write-type call of add, save and delete in turn; kills at
// random moments of a large delete; a full file system. After each, the next
// open (tblcli list) must find the old table or the new one, and what tblcli
// reported must be what is on disk. strace and the kills are POSIX only.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "catalogue.h"
#include "cli_run.h"
#include "files.h"
#include "messages.h"
#include "table_bytes.h"
#include "table_file.h"
#include "temp_dir.h"

namespace tbl::cli {
namespace {

using test::Bytes;

struct Exit {
  int status = 0;  // as waitpid gives it
  std::string out;
  bool killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
  int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

Exit finish(pid_t pid, const std::string& outFile) {
  Exit r;
  ::waitpid(pid, &r.status, 0);
  const Bytes out = test::readFile(outFile);
  r.out.assign(out.begin(), out.end());
  return r;
}

Exit run(const std::vector<std::string>& argv, const std::string& outFile,
         rlim_t fsizeLimit = RLIM_INFINITY) {
  return finish(test::startProcess(argv, outFile, "/dev/null", fsizeLimit), outFile);
}

bool haveStrace() {
  return std::system("strace -V > /dev/null 2>&1") == 0;
}

struct Op {
  const char* name;
  std::vector<std::string> args;  // after the file
  std::string_view done, failed;
};

const Op kOps[] = {
    {"add", {"add", "FILE", "Edit1=77", "Edit2=770"}, messages::kAddDone, messages::kAddFailed},
    {"save", {"save", "FILE", "1", "Edit1=55"}, messages::kSaveDone, messages::kSaveFailed},
    {"delete", {"delete", "FILE", "0"}, messages::kDeleteDone, messages::kDeleteFailed},
};

class TblcliFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // LeakSanitizer cannot run under ptrace; leaks are the other tests' job.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }

  // ObjectUp.tbl with three records and two stray bytes.
  static Bytes oldTable() {
    Bytes b;
    test::putInt32(b, 3);
    for (int i = 0; i < 3; ++i) {
      test::putInt32(b, i + 1);
      test::putInt32(b, 10 * (i + 1));
    }
    b.insert(b.end(), {0xEE, 0xEE});
    return b;
  }

  std::vector<std::string> command(const Op& op, const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = prefix;
    argv.push_back(TBLCLI_PATH);
    for (const auto& a : op.args) argv.push_back(a == "FILE" ? table_ : a);
    return argv;
  }

  // The table as the operation leaves it when nothing goes wrong.
  Bytes newTable(const Op& op) {
    test::writeFile(table_, oldTable());
    ::unlink(journalPath(table_).c_str());
    Exit r = run(command(op), out_);
    EXPECT_EQ(r.exitCode(), 0);
    return test::readFile(table_);
  }

  // After a fault: the file is the old or the new table as reported (at
  // once, when the process could still put the file back), and so it is
  // once the next open has rolled back what it finds.
  void checkAfter(const Exit& r, const Op& op, const Bytes& before, const Bytes& after,
                  bool putBack = true) {
    const bool saidDone = r.out.find(op.done) != std::string::npos || r.exitCode() == 0;
    const bool saidFailed = r.out.find(op.failed) != std::string::npos;
    if (putBack && (saidDone || saidFailed)) {
      EXPECT_TRUE(test::readFile(table_) == (saidDone ? after : before))
          << "reported " << r.out << " exit " << r.exitCode();
    }
    Exit list = run({TBLCLI_PATH, "list", table_}, dir_.file("list.out"));
    EXPECT_EQ(list.exitCode(), 0);
    const Bytes now = test::readFile(table_);
    EXPECT_TRUE(now == before || now == after) << "torn table, " << now.size() << " bytes";
    if (saidDone || saidFailed) {
      EXPECT_TRUE(now == (saidDone ? after : before));
    }
    // A reader leaves a journal that was never complete; the next writer
    // removes it.
    { EXPECT_TRUE(openTableFile(table_, OpenMode::ReadWrite).file); }
    EXPECT_EQ(test::readFile(table_), now);
    EXPECT_NE(::access(journalPath(table_).c_str(), F_OK), 0) << "journal left after a writer";
  }

  // strace's options that trace (and so count and inject) only the calls on
  // the table, its journal and their folder.
  std::vector<std::string> onTheFiles(std::vector<std::string> options) {
    for (const std::string& p : {table_, journalPath(table_), dir_.path()}) {
      options.push_back("-P");
      options.push_back(p);
    }
    return options;
  }

  // How many times the operation makes the system call when nothing fails.
  int callsOf(const Op& op, const std::string& call) {
    test::writeFile(table_, oldTable());
    const std::string log = dir_.file("trace");
    run(command(op, onTheFiles({"strace", "-f", "-qqq", "-o", log, "-e", "trace=" + call})), out_);
    int n = 0;
    for (const std::string& line : test::lines(test::readText(log))) {
      if (line.find(call + "(") != std::string::npos) ++n;
    }
    return n;
  }

  test::TempDir dir_;
  std::string table_ = dir_.file("ObjectUp.tbl");
  std::string out_ = dir_.file("out");
};

// Every write-type call of each operation on the table, its journal or
// their folder in turn: a kill on entry, a single failure (EIO; ENOSPC where
// space is taken), and a failure that lasts (a disk gone bad).
TEST_F(TblcliFaults, EverySystemCallOfAddSaveAndDelete) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
  struct Call {
    std::string name;
    bool takesSpace;
  };
  const Call calls[] = {{"pwrite64", true}, {"write", true},     {"ftruncate", true},
                        {"fsync", true},    {"fdatasync", true}, {"unlink", false},
                        {"rename", false},  {"openat", false}};
  const Bytes before = oldTable();
  for (const Op& op : kOps) {
    const Bytes after = newTable(op);
    for (const Call& call : calls) {
      std::vector<std::string> faults = {"signal=KILL:when=", "error=EIO:when="};
      if (call.takesSpace) faults.push_back("error=ENOSPC:when=");
      const int count = callsOf(op, call.name);
      for (int n = 1; n <= count; ++n) {
        for (const std::string& fault : faults) {
          for (const char* lasting : {"", "+"}) {
            if (*lasting && fault != "error=EIO:when=") continue;
            const std::string inject =
                "inject=" + call.name + ":" + fault + std::to_string(n) + lasting;
            SCOPED_TRACE(testing::Message() << op.name << " " << inject);
            test::writeFile(table_, before);
            Exit r = run(
                command(op, onTheFiles({"strace", "-f", "-qqq", "-o", "/dev/null", "-e", inject})),
                out_);
            if (fault.starts_with("signal")) {
              EXPECT_TRUE(r.killed()) << r.status;
            }
            checkAfter(r, op, before, after, *lasting == 0);
          }
        }
      }
    }
  }
}

// A name that a journal or a new file gets or loses is durable only once
// the folder that holds it is synced: the table's own folder, also when the
// table is named through a link in another folder.
TEST_F(TblcliFaults, TheFolderSyncedIsTheOneThatHoldsTheTable) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::string real = dir_.file("real"), links = dir_.file("links");
  ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(links.c_str(), 0700), 0);
  const std::string table = real + "/ObjectUp.tbl", link = links + "/ObjectUp.tbl";
  ASSERT_EQ(::symlink(table.c_str(), link.c_str()), 0);
  // The journal's changes, and import's whole new file.
  std::vector<Op> ops(std::begin(kOps), std::end(kOps));
  ops.push_back(
      {"import", {"import", "FILE", dir_.write("records.csv", "Edit1,Edit2\n5,50\n")}, {}, {}});
  const std::string realFolder = std::filesystem::canonical(real).string();

  for (const std::string& name : {table, link}) {
    table_ = name;
    for (const Op& op : ops) {
      SCOPED_TRACE(testing::Message() << op.name << " on " << name);
      test::writeFile(table, oldTable());
      const std::string log = dir_.file("trace");
      const Exit r =
          run(command(op, {"strace", "-f", "-qqq", "-y", "-o", log, "-e", "trace=fsync,fdatasync"}),
              out_);
      ASSERT_EQ(r.exitCode(), 0) << r.out;
      // strace -y names each descriptor by the path it is open on.
      std::vector<std::string> folders;
      for (const std::string& line : test::lines(test::readText(log))) {
        const auto open = line.find('<'), close = line.find(">)");
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string synced = line.substr(open + 1, close - open - 1);
        if (std::filesystem::is_directory(synced)) folders.push_back(synced);
      }
      EXPECT_FALSE(folders.empty()) << "no folder synced";
      for (const std::string& f : folders) EXPECT_EQ(f, realFolder);
    }
  }
}

// Kills at random moments of a delete that moves a tail of 9 MB.
TEST_F(TblcliFaults, KillsAtRandomMomentsOfALargeDelete) {
  const std::size_t size = static_cast<std::size_t>(findTable("NpcBase.tbl")->recordSize);
  const std::string table = dir_.file("NpcBase.tbl");
  Bytes before;
  test::putInt32(before, 1200);
  std::mt19937 rng(7);
  for (int i = 0; i < 1200; ++i) {
    test::putInt32(before, i);
    for (std::size_t k = 4; k < size; ++k)
      before.push_back(static_cast<std::uint8_t>(static_cast<std::size_t>(i) * 7 + k));
  }
  const std::vector<std::string> argv = {TBLCLI_PATH, "delete", table, "0"};
  test::writeFile(table, before);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(run(argv, out_).exitCode(), 0);
  const auto whole = std::chrono::steady_clock::now() - t0;
  const Bytes after = test::readFile(table);

  int killed = 0;
  for (int round = 0; round < 6; ++round) {
    test::writeFile(table, before);
    const auto moment = whole * (std::uniform_real_distribution<double>(0.05, 1.0)(rng));
    pid_t pid = test::startProcess(argv, out_);
    std::this_thread::sleep_for(moment);
    ::kill(pid, SIGKILL);
    Exit r = finish(pid, out_);
    killed += r.killed();
    ASSERT_EQ(run({TBLCLI_PATH, "list", table}, dir_.file("list.out")).exitCode(), 0);
    const Bytes now = test::readFile(table);
    EXPECT_TRUE(now == before || now == after) << "round " << round << ": torn table";
    if (r.exitCode() == 0) {
      EXPECT_TRUE(now == after);
    }
  }
  RecordProperty("killed", killed);
}

// import and merge write a whole new file the same one way, and fail alike
// when it cannot be written (here: it would pass the file-size limit): exit
// 3, the words of the new file's write, the table as it was and nothing
// left beside it.
TEST_F(TblcliFaults, ImportAndMergeFailAlikeWhenTheNewFileCannotBeWritten) {
  Bytes many;
  test::putInt32(many, 40);
  std::string csv = "Edit1,Edit2\n";
  for (int i = 0; i < 40; ++i) {
    test::putInt32(many, i);
    test::putInt32(many, i);
    csv += std::to_string(i) + "," + std::to_string(i) + "\n";
  }
  const std::string base = dir_.file("base.tbl"), theirs = dir_.file("theirs.tbl");
  test::writeFile(base, many);
  test::writeFile(theirs, many);
  const std::string source = dir_.write("rows.csv", csv);
  const std::string errFile = dir_.file("err");
  const struct {
    const char* name;
    std::vector<std::string> args;
    Bytes table;
  } cases[] = {
      {"import", {"import", table_, source}, oldTable()},
      {"merge", {"merge", base, table_, theirs, "--table", "ObjectUp"}, many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeFile(table_, c.table);
    std::vector<std::string> argv = {TBLCLI_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Exit r = finish(test::startProcess(argv, out_, errFile, 100), out_);
    EXPECT_EQ(r.exitCode(), kCannotOpen);
    const std::string err = test::readText(errFile);
    // The limit holds for standard error too: its first 100 bytes.
    EXPECT_NE(err.find(" failed: write the new file: File too large; "), std::string::npos) << err;
    EXPECT_EQ(test::readFile(table_), c.table);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      ++files;
    }
    EXPECT_EQ(files, 6u) << "a temporary file left beside the table";
  }
}

// A full file system: every amount of free space from none up to enough.
// A small tmpfs where mounting is allowed, else a file-size limit.
TEST_F(TblcliFaults, FullFileSystem) {
  const std::string mountPoint = dir_.file("small");
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  const bool mounted = ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") == 0;
  struct Unmount {
    const std::string& path;
    bool mounted;
    ~Unmount() {
      if (mounted) ::umount(path.c_str());
    }
  } unmount{mountPoint, mounted};
  const std::string table = mountPoint + "/ObjectUp.tbl";
  const std::string filler = mountPoint + "/filler";
  const Bytes before = oldTable();
  for (const Op& op : kOps) {
    table_ = table;
    const Bytes after = newTable(op);
    const std::size_t pages = mounted ? 256 / 4 : 0;
    for (std::size_t free = 0; free <= (mounted ? 3 : 200); ++free) {
      SCOPED_TRACE(testing::Message()
                   << op.name << (mounted ? " free pages " : " size limit ") << free);
      ::unlink(filler.c_str());
      test::writeFile(table, before);
      rlim_t limit = RLIM_INFINITY;
      if (mounted) {
        // Fill all but `free` pages (the table holds one).
        Bytes fill((pages - 1 - free) * 4096, 1);
        test::writeFile(filler, fill);
      } else {
        limit = free;
      }
      Exit r = run(command(op), out_, limit);
      checkAfter(r, op, before, after);
    }
  }
}

}  // namespace
}  // namespace tbl::cli

#endif  // _WIN32
