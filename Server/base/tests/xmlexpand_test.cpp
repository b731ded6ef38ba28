// The xmlexpand tool: its output, levels, standard input, exit codes and the
// reasons it gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::body;
using testsupport::runProcess;
using testsupport::TempDir;

class XmlExpand : public testing::Test {
 protected:
  void SetUp() override {
    inner = dir.write("inner.xml", "<inner/>");
    outer = dir.write("outer.xml", "<outer><include filename=\"" + inner + "\"/></outer>");
    mainText = "<r><include filename=\"" + outer + "\"/></r>";
    mainPath = dir.write("main.xml", mainText);
  }

  testsupport::ProcessResult run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), XMLEXPAND_PATH);
    return runProcess(args, input, dir);
  }

  TempDir dir;
  std::string inner, outer, mainText, mainPath;
};

TEST_F(XmlExpand, ExpandsAFileOneLevelByDefault) {
  const auto result = run({mainPath});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(body(result.out), "<r><outer><include filename=\"" + inner + "\"/></outer></r>\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(XmlExpand, LevelsResolveNestedIncludes) {
  for (const char* levels : {"2", "50"}) {
    const auto fromFile = run({mainPath, "--levels", levels});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(body(fromFile.out), "<r><outer><inner/></outer></r>\n") << levels;
    const auto fromStdin = run({"--levels", levels, "-"}, mainText);
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, fromFile.out) << levels;
  }
}

TEST_F(XmlExpand, ReportsWhyTheInputCannotBeUsed) {
  const std::string bad = dir.write("bad.xml", "<r><a></r>");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string reason;
  };
  const Case cases[] = {
      {{dir.file("missing.xml")}, "", 1, "cannot open: No such file or directory"},
      {{dir.path()}, "", 1, "not a regular file"},
      {{bad}, "", 1, "not well-formed XML (line 1)"},
      {{"-"}, "<r><a></r>", 1, "standard input: not well-formed XML"},
      {{"-"}, "", 1, "standard input: not well-formed XML"},
      {{}, "", 2, "usage:"},
      {{mainPath, "--levels", "0"}, "", 2, "usage:"},
      {{mainPath, "--levels", "two"}, "", 2, "usage:"},
      {{mainPath, "--levels"}, "", 2, "usage:"},
      {{mainPath, mainPath}, "", 2, "usage:"},
      {{"--verbose", mainPath}, "", 2, "usage:"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.args, c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
