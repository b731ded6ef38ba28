// The xmlexpand tool: its output, levels, standard input, exit codes and the
// reasons it gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include_cases.h"
#include "test_support.h"
#include "zIncludeXML.h"

namespace {

using testsupport::body;
using testsupport::runProcess;
using testsupport::TempDir;

// Runs the xmlexpand program as a separate process on small files and checks its exit code,
// standard output and standard error. The fixture writes a chain of three documents, main
// including outer and outer including inner, so that one level leaves an include behind and two
// levels resolve it. Tests go through run(), which puts the program's path in front of the
// arguments, or call runProcess directly when a stream has to be redirected. Two tests compare the
// tool with another route to the same result: the library's expand, and a chain of single calls.
class XmlExpand : public testing::Test {
 protected:
  // Written from the inside out, because each text holds the path that the write before it
  // returned.
  void SetUp() override {
    inner = dir.write("inner.xml", "<inner/>");
    outer = dir.write("outer.xml", "<outer><include filename=\"" + inner + "\"/></outer>");
    mainText = "<r><include filename=\"" + outer + "\"/></r>";
    mainPath = dir.write("main.xml", mainText);
  }

  // args is taken by value, so inserting the program as argv[0] leaves the caller's list as it
  // was. An empty input gives the tool an empty standard input.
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
  // One level puts the root of outer.xml in place of the include, and the include that came with
  // it stays as an element.
  EXPECT_EQ(body(result.out), "<r><outer><include filename=\"" + inner + "\"/></outer></r>\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(XmlExpand, LevelsResolveNestedIncludes) {
  // Two levels are just enough for the chain. With 50 the later levels find nothing to expand, and
  // that must neither fail nor change the result.
  for (const char* levels : {"2", "50"}) {
    const auto fromFile = run({mainPath, "--levels", levels});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(body(fromFile.out), "<r><outer><inner/></outer></r>\n") << levels;
    // The option comes before the document here and after it above, so both orders are covered.
    const auto fromStdin = run({"--levels", levels, "-"}, mainText);
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, fromFile.out) << levels;
  }
}

// Exit code 1 stands for a document that cannot be read or parsed, 2 for a wrong command line.
// Both must leave standard output empty, so that a caller who pipes it gets no partial document.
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
      // A usage error says what was wrong, then the usage.
      {{}, "", 2, "xmlexpand: no document given: name a FILE, or - for standard input\nusage:"},
      {{mainPath, "--levels", "0"}, "", 2, "--levels takes a whole number from 1, not '0'"},
      {{mainPath, "--levels", "two"}, "", 2, "--levels takes a whole number from 1, not 'two'"},
      {{mainPath, "--levels"}, "", 2, "--levels needs a value"},
      {{mainPath, mainPath}, "", 2, "one document at a time"},
      {{"--verbose", mainPath}, "", 2, "unknown option '--verbose'"},
      {{mainPath, "--max-size", "0"}, "", 2, "--max-size takes a number of bytes above 0"},
      {{mainPath, "--max-size", "-5"}, "", 2, "not '-5'"},
      {{mainPath, "--max-size", "12X"}, "", 2, "not '12X'"},
      {{mainPath, "--max-size"}, "", 2, "--max-size needs a value"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.args, c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // A search and not a comparison: a row may give just the telling part of the message, such as
    // "not '12X'".
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    // The line end before "usage:" is part of the search, so the usage text has to follow an
    // earlier line and cannot stand alone.
    if (c.exitCode == 2) {
      EXPECT_NE(result.err.find("\nusage: xmlexpand FILE"), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.out, "");
  }
}

// ASCII text as UTF-16LE with a byte order mark.
std::string utf16(const std::string& ascii) {
  // The bytes FF FE are the byte order mark for little-endian. Each character then becomes its own
  // byte followed by a zero byte, so '<' is written as 3C 00.
  std::string text = "\xFF\xFE";
  for (char c : ascii) {
    text += c;
    // Appended as a char; the string literal "\0" would append nothing, since it ends at its first
    // zero.
    text += '\0';
  }
  return text;
}

TEST_F(XmlExpand, EveryRequestedLevelIsExpanded) {
  // The declaration names UTF-16 and so fits the bytes, while the expected output is UTF-8. With
  // two levels the include from outer.xml must still resolve after that change of encoding.
  const std::string utf16Main = utf16(
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><include filename=\"" + outer + "\"/></r>");
  const std::string utf16Path = dir.write("utf16.xml", utf16Main);
  // The entity is declared in the included file only. Its declaration must move into a DOCTYPE
  // named after the main root, r, while the reference &e; stays a reference. Level 2 must keep
  // both when it resolves inner.xml.
  const std::string entOuter = dir.write(
      "ent-outer.xml", "<!DOCTYPE outer [<!ENTITY e \"text\">]><outer>&e;<include filename=\"" +
                           inner + "\"/></outer>");
  const std::string entMain =
      dir.write("ent-main.xml", "<r><include filename=\"" + entOuter + "\"/></r>");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-16 file", {utf16Path, "--levels", "2"}, "", "<r><outer><inner/></outer></r>\n"},
      {"UTF-16 on stdin", {"-", "--levels", "2"}, utf16Main, "<r><outer><inner/></outer></r>\n"},
      {"entity of an included file",
       {entMain, "--levels", "3"},
       "",
       "<!DOCTYPE r [\n<!ENTITY e \"text\">\n]>\n<r><outer>&e;<inner/></outer></r>\n"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.args, c.input);
    EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
    // rfind with position 0 can match only at the start, so this tests for a prefix. body()
    // removes this line before the next comparison.
    EXPECT_EQ(result.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << c.name;
    EXPECT_EQ(body(result.out), c.expected) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
  }
}

// Shows that a failure at a later level fails the whole run: nothing is printed, not even the
// result of the levels that worked.
TEST_F(XmlExpand, ALevelThatCannotBeExpandedIsAnError) {
  // Each level doubles the number of include elements.
  const std::string bomb = dir.file("bomb.xml");
  // The file holds its own path, which dir.file gives before the file is written. It starts with 2
  // includes, has 4 after one level and 8 after two, so 40 levels could not finish without the
  // size limit.
  dir.write("bomb.xml",
            "<b><include filename=\"" + bomb + "\"/><include filename=\"" + bomb + "\"/></b>");
  // 100000 bytes of text are more than the 65536 that "64K" allows, so the first level already
  // fails.
  const std::string big = dir.write("big.xml", "<big>" + std::string(100000, 'x') + "</big>");
  const std::string bigMain =
      dir.write("big-main.xml", "<r><include filename=\"" + big + "\"/></r>");
  // The second level meets a declaration of e that differs from the first's.
  const std::string clashInner =
      dir.write("clash-inner.xml", "<!DOCTYPE i [<!ENTITY e \"two\">]><i>&e;</i>");
  // Level 1 brings in e as "one" together with the include of clash-inner.xml. Level 2 then meets
  // e as "two", so the message must name level 2.
  const std::string clashOuter =
      dir.write("clash-outer.xml", "<!DOCTYPE o [<!ENTITY e \"one\">]><o>&e;<include filename=\"" +
                                       clashInner + "\"/></o>");
  const std::string clashMain =
      dir.write("clash-main.xml", "<r><include filename=\"" + clashOuter + "\"/></r>");
  struct Case {
    std::vector<std::string> args;
    std::string level;
    std::string reason;
  };
  // The first row names no level number, because the level at which the limit is reached depends
  // on the length of the temporary path.
  const Case cases[] = {
      {{bomb, "--levels", "40", "--max-size", "64K"}, "level ", "limit of 65536 bytes"},
      {{bigMain, "--max-size", "64K"}, "level 1: ", "limit of 65536 bytes"},
      {{bigMain, "--levels", "3", "--max-size", "64K"}, "level 1: ", "limit of 65536 bytes"},
      {{clashMain, "--levels", "2"}, "level 2: ", "entity 'e'"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.args[0];
    EXPECT_EQ(result.out, "") << c.args[0];
    EXPECT_NE(result.err.find(c.level), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
  }
}

// The module removes an include whose file is missing or cannot be parsed;
// the tool says so, naming the file, and still succeeds.
TEST_F(XmlExpand, ARemovedIncludeIsAWarning) {
  // The start tag has no end tag, so the file can be opened but not parsed.
  const std::string bad = dir.write("bad.xml", "<b>");
  const std::string missing = dir.file("missing.xml");
  // Four includes but three warnings below: the missing file is named twice and reported once. The
  // last include has no filename attribute at all.
  const std::string doc =
      dir.write("doc.xml", "<r><include filename=\"" + missing + "\"/><include filename=\"" + bad +
                               "\"/><include filename=\"" + missing + "\"/><include/></r>");
  const auto result = run({doc});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(body(result.out), "<r/>\n");
  const std::string prefix = "xmlexpand: warning: level 1: removed ";
  // The whole of standard error is compared, so a repeated, reordered or extra warning fails the
  // test.
  EXPECT_EQ(result.err,
            prefix + "the include of " + missing + ": cannot open: No such file or directory\n" +
                prefix + "the include of " + bad +
                ": not well-formed XML (line 1): " + "Premature end of data in tag b line 1\n" +
                prefix + "an include element: no usable filename attribute\n");
}

// A document that includes itself nests deeper at every level, until the
// parser's depth limit stops it: the message says which limit and what to do.
TEST_F(XmlExpand, TheDepthLimitIsNamed) {
  const std::string self = dir.file("self.xml");
  dir.write("self.xml", "<s><include filename=\"" + self + "\"/></s>");
  // Every level adds one more s element around the include, so 300 levels go past the depth of 256
  // that libxml2 accepts by default.
  const auto result = run({self, "--levels", "300"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("nested deeper than libxml2's limit"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("give fewer --levels"), std::string::npos) << result.err;
  // libxml2's own message advises a parser option, which is of no use to someone at the command
  // line, so it must not be passed on.
  EXPECT_EQ(result.err.find("XML_PARSE_HUGE"), std::string::npos) << result.err;
}

// Writes to /dev/full fail with "No space left on device", which stands in for a full disk. A
// short result may stay in a buffer until the final flush, so the small and the big document test
// different moments of failure.
TEST_F(XmlExpand, OutputThatCannotBeWrittenIsAnError) {
  // More than one buffer's worth, so that the failure comes part way.
  const std::string big = dir.write("big.xml", "<big>" + std::string(300000, 'x') + "</big>");
  const std::string bigMain =
      dir.write("big-main.xml", "<r><include filename=\"" + big + "\"/></r>");
  struct Case {
    std::vector<std::string> args;
    const char* stdoutPath;
    const char* stderrPath;
    int exitCode;
    const char* reason;  // on stderr, when it can be read
  };
  // The last two rows put the full device on standard error instead. A message that cannot be
  // written must not change the exit code: 1 for the missing file, 0 for the good one.
  const Case cases[] = {
      {{mainPath}, "/dev/full", "", 1, "cannot write the result: No space left on device"},
      {{bigMain}, "/dev/full", "", 1, "cannot write the result: No space left on device"},
      {{bigMain, "--levels", "2"}, "/dev/full", "", 1, "cannot write the result"},
      {{"--help"}, "/dev/full", "", 1, "cannot write the help: No space left on device"},
      {{dir.file("missing.xml")}, "", "/dev/full", 1, ""},
      {{mainPath}, "", "/dev/full", 0, ""},
  };
  for (const Case& c : cases) {
    // Calls runProcess directly because the fixture's run() has no parameters for the stream
    // paths.
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), XMLEXPAND_PATH);
    const auto result = testsupport::runProcess(args, "", dir, c.stdoutPath, c.stderrPath);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << " " << c.stdoutPath;
    // An empty reason is found in any text, so those rows check the exit code alone.
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
  }
}

// The last level is written without copying the included roots; what it
// writes must be what the library's expand gives.
TEST_F(XmlExpand, WritesWhatTheLibraryGives) {
  // Gathers what a writer could get wrong: a comment before the root, characters that need
  // escaping in an attribute, CDATA, a carriage return, and a default and a prefixed namespace.
  const std::string part =
      dir.write("part.xml",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE p [<!ENTITY e \"E\">]><!--before-->\n"
                "<p xmlns=\"urn:p\" xmlns:q=\"urn:q\" xml:lang=\"de\" q:a=\"&lt;&amp;&quot;\">"
                "<q:x xml:space=\"preserve\"> \t</q:x>Gr\xC3\xBC\xC3\x9F"
                "e &e; <![CDATA[<raw>]]><!--c--><?pi d?>\r\n<y xml:id=\"i1\"/></p>");
  // The prefix q is bound to another namespace here than in the part. The part is included three
  // times, directly under the root and inside k; outer.xml adds an include that is left for level
  // 2.
  const std::string text =
      "<!DOCTYPE r [<!ENTITY m \"M\">]><r xmlns:q=\"urn:other\">&m;<include filename=\"" + part +
      "\"/>a<include filename=\"" + part + "\"/>b<k><include filename=\"" + part +
      "\"/></k><include filename=\"" + outer + "\"/></r>";
  const std::string path = dir.write("rich.xml", text);
  for (const char* levels : {"1", "2"}) {
    std::string expected;
    zIncludeXML::expand(path, expected);
    // The first call reads the file and fills expected; this overload expands that text in place,
    // which gives the second level. The std::string is needed because == on two char pointers
    // would compare addresses.
    if (std::string(levels) == "2") zIncludeXML::expand(expected);
    const auto fromFile = run({path, "--levels", levels});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, expected) << levels;
    const auto fromStdin = run({"-", "--levels", levels}, text);
    EXPECT_EQ(fromStdin.out, expected) << levels;
  }
}

// N levels are N single calls, each reading what the one before wrote,
// for a file and for standard input, over every document the library's
// tests expand (and one whose includes only vanish at the first level).
TEST(XmlExpandLevels, NLevelsAreNSingleCalls) {
  // Has the fields of the shared cases that matter here, so that both tables and the extra
  // document go through one loop.
  struct Document {
    std::string name;
    std::vector<std::pair<const char*, const char*>> files;
    std::string main;
  };
  std::vector<Document> documents = {
      {"IncludeHoldingAnIncludeThatVanishes",
       {{"a.xml", "<a/>"}},
       "<root><include filename=\"@/a.xml\"><include/></include></root>"},
  };
  for (const auto& c : testsupport::kIncludeCases) documents.push_back({c.name, c.files, c.main});
  for (const auto& c : testsupport::kEntityCases) documents.push_back({c.name, c.files, c.main});

  for (const Document& d : documents) {
    SCOPED_TRACE(d.name);
    TempDir dir;
    // "@/" is replaced in the files as well as in the main text, since included files may name
    // further files.
    for (const auto& [name, content] : d.files) dir.write(name, testsupport::inDir(content, dir));
    const std::string text = testsupport::inDir(d.main, dir);
    const std::string path = dir.write("main.xml", text);
    auto run = [&](std::vector<std::string> args, const std::string& input) {
      args.insert(args.begin(), XMLEXPAND_PATH);
      return runProcess(args, input, dir);
    };
    // The first call gives no --levels and so relies on the default of one level.
    testsupport::ProcessResult calls = run({path}, "");
    for (int levels = 1; levels <= 3; ++levels) {
      SCOPED_TRACE(levels);
      // Each later call reads the output of the one before from standard input. After a failure
      // calls keeps the failed result, so a run with more levels must end with the same exit code.
      if (levels > 1 && calls.exitCode == 0) calls = run({"-"}, calls.out);
      const std::string n = std::to_string(levels);
      // Both runs start from the original document, not from calls.out, and do all n levels in one
      // process.
      for (const auto& leveled :
           {run({path, "--levels", n}, ""), run({"-", "--levels", n}, text)}) {
        EXPECT_EQ(leveled.exitCode, calls.exitCode) << leveled.err;
        if (calls.exitCode == 0) {
          EXPECT_EQ(leveled.out, calls.out);
        }
      }
    }
  }
}

}  // namespace
