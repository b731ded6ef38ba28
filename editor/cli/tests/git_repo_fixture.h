// A test in a real temporary git repository with a data/ folder, commands
// run in it through the POSIX shell.
#pragma once

#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_run.h"
#include "hair_records.h"

namespace tbl::cli::test {

class GitRepoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(shell("git init -q -b main " + shellQuote(repo_)), 0);
    std::filesystem::create_directories(fsPath(repo_ + "/data"));
  }

  // Runs a command in the repository; its output (both streams) in output.
  int inRepo(const std::string& command, std::string* output = nullptr) {
    const std::string to = dir_.file("command.out");
    const int code =
        shell("cd " + shellQuote(repo_) + " && " + command + " >" + shellQuote(to) + " 2>&1");
    if (output) *output = readText(to);
    return code;
  }
  int git(const std::string& args, std::string* output = nullptr) {
    return inRepo(
        "GIT_EDITOR=true git -c user.name=tester -c user.email=tester@example.invalid " + args,
        output);
  }
  // tblcli, the real program, in the repository.
  int tblcliIn(const std::string& args, std::string* output = nullptr) {
    return inRepo(shellQuote(TBLCLI_PATH) + " " + args, output);
  }
  std::string config(const std::string& key, const std::string& scope = "--local") {
    std::string value;
    git("config " + scope + " --get " + key, &value);
    return value;
  }
  void commit(const Bytes& table, const std::string& message) {
    writeFile(table_, table);
    ASSERT_EQ(git("add -A"), 0);
    ASSERT_EQ(git("commit -q -m " + shellQuote(message)), 0);
  }
  // The table's bytes as a commit holds it.
  Bytes committed(const std::string& commit = "HEAD") {
    const std::string to = dir_.file("committed.tbl");
    EXPECT_EQ(shell("cd " + shellQuote(repo_) + " && git cat-file blob " + commit +
                    ":data/HairColour.tbl > " + shellQuote(to)),
              0);
    return readFile(to);
  }

  TempDir dir_;
  std::string repo_ = dir_.file("repo");
  std::string table_ = repo_ + "/data/HairColour.tbl";
  std::string setup_ = shellQuote(TBLCLI_PATH) + " git-setup";
};

}  // namespace tbl::cli::test

#endif  // !_WIN32
