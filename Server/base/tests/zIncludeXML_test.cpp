// zIncludeXML: which elements are replaced, by what, in which order, and
// what is left alone.

#include "zIncludeXML.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::body;
using testsupport::caseName;
using testsupport::inDir;
using testsupport::TempDir;

struct IncludeCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;
  const char* main;
  const char* expected;  // the result without its XML declaration
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const IncludeCase& c, std::ostream* out) {
  *out << c.name;
}

const IncludeCase kCases[] = {
    {"ReplacesIncludeByRootInPlace",
     {{"part.xml", "<part><y/></part>"}},
     "<r><include filename=\"@/part.xml\"/><x/></r>",
     "<r><part><y/></part><x/></r>\n"},
    {"ReplacesNeighboursEachByItsOwnFile",
     {{"a.xml", "<a/>"}, {"b.xml", "<b>t</b>"}},
     "<r><include filename=\"@/a.xml\"/><include filename=\"@/b.xml\"/></r>",
     "<r><a/><b>t</b></r>\n"},
    {"FindsIncludeThreeLevelsDeep",
     {{"a.xml", "<a/>"}},
     "<r><l1><l2><l3><include filename=\"@/a.xml\"/></l3></l2></l1><z/></r>",
     "<r><l1><l2><l3><a/></l3></l2></l1><z/></r>\n"},
    {"DropsIncludeWithoutFilenameOrFile",
     {},
     "<r>\n <include/>\n <k a=\"1\">v</k>\n <include filename=\"@/missing.xml\"/>\n</r>",
     "<r>\n \n <k a=\"1\">v</k>\n \n</r>\n"},
    {"LeavesIncludesOfIncludedFileForNextCall",
     {{"outer.xml", "<outer><include filename=\"@/inner.xml\"/></outer>"},
      {"inner.xml", "<inner/>"}},
     "<r><include filename=\"@/outer.xml\"/></r>",
     "<r><outer><include filename=\"@/inner.xml\"/></outer></r>\n"},
    {"KeepsIncludeWithChildrenButExpandsInside",
     {{"a.xml", "<a/>"}, {"b.xml", "<b/>"}},
     "<r><include filename=\"@/a.xml\"><include filename=\"@/b.xml\"/></include></r>",
     "<r><include filename=\"@/a.xml\"><b/></include></r>\n"},
    {"KeepsIncludeHoldingText",
     {{"conf.d", "<a/>"}},
     "<r><include ignore_missing=\"yes\">@/conf.d</include></r>",
     "<r><include ignore_missing=\"yes\">@/conf.d</include></r>\n"},
    {"ReplacesIncludeHoldingOnlyBlanksOrAComment",
     {{"a.xml", "<a/>"}},
     "<r><include filename=\"@/a.xml\">\n  </include><include "
     "filename=\"@/a.xml\"><!--c--></include></r>",
     "<r><a/><a/></r>\n"},
    {"MatchesNameCaseSensitively",
     {{"a.xml", "<a/>"}},
     "<r><Include filename=\"@/a.xml\"/><INCLUDE filename=\"@/a.xml\"/></r>",
     "<r><Include filename=\"@/a.xml\"/><INCLUDE filename=\"@/a.xml\"/></r>\n"},
    {"MatchesLocalNameOfPrefixedElement",
     {{"a.xml", "<a/>"}},
     "<r xmlns:c=\"urn:c\"><c:include filename=\"@/a.xml\"/></r>",
     "<r xmlns:c=\"urn:c\"><a/></r>\n"},
    {"LeavesProcessingInstructionAndEntityNamedInclude",
     {{"a.xml", "<a/>"}},
     "<!DOCTYPE r [<!ENTITY include \"x\">]><r><?include filename=\"@/a.xml\"?>&include;</r>",
     "<!DOCTYPE r [\n<!ENTITY include \"x\">\n]>\n<r><?include "
     "filename=\"@/a.xml\"?>&include;</r>\n"},
    {"NeverReplacesTheRoot",
     {{"a.xml", "<a/>"}},
     "<include filename=\"@/a.xml\"/>",
     "<include filename=\"@/a.xml\"/>\n"},
    {"TakesOnlyRootOfIncludedFile",
     {{"a.xml", "<?xml version=\"1.0\"?>\n<!--before--><?pi x?><a><!--in--></a><!--after-->"}},
     "<r><include filename=\"@/a.xml\"/></r>",
     "<r><a><!--in--></a></r>\n"},
    {"DropsIncludeOfFileThatIsNotWellFormed",
     {{"bad.xml", "<a><b></a>"}, {"empty.xml", ""}},
     "<r><include filename=\"@/bad.xml\"/><include filename=\"@/empty.xml\"/><k/></r>",
     "<r><k/></r>\n"},
    {"IgnoresFilenameInAnotherNamespace",
     {{"a.xml", "<a/>"}},
     "<r xmlns:n=\"urn:n\"><include n:filename=\"@/a.xml\"/><k/></r>",
     "<r xmlns:n=\"urn:n\"><k/></r>\n"},
};

class IncludeCases : public testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeCases, FileAndInPlaceGiveTheExpectedDocument) {
  const IncludeCase& c = GetParam();
  TempDir dir;
  for (const auto& [name, content] : c.files) dir.write(name, inDir(content, dir));
  const std::string mainPath = dir.write("main.xml", inDir(c.main, dir));
  const std::string expected = inDir(c.expected, dir);

  std::string fromFile;
  zIncludeXML::expand(mainPath, fromFile);
  EXPECT_EQ(body(fromFile), expected);

  std::string inPlace = inDir(c.main, dir);
  EXPECT_EQ(&zIncludeXML::expand(inPlace), &inPlace);
  EXPECT_EQ(body(inPlace), expected);
}

INSTANTIATE_TEST_SUITE_P(zIncludeXML, IncludeCases, testing::ValuesIn(kCases), caseName);

TEST(zIncludeXML, ParsesEachFileOncePerCall) {
  TempDir dir;
  const std::string part = dir.write("a.xml", "<a><b/></a>");
  ASSERT_EQ(symlink(part.c_str(), dir.file("link.xml").c_str()), 0);
  std::string main = "<r>";
  for (const char* name : {"a.xml", "link.xml", "a.xml", "./a.xml", "link.xml"}) {
    main += inDir(std::string("<include filename=\"@/") + name + "\"/>", dir);
  }
  main += "</r>";
  testsupport::OpenWatch watch(part);
  std::string text = main;
  zIncludeXML::expand(text);
  EXPECT_EQ(body(text), "<r><a><b/></a><a><b/></a><a><b/></a><a><b/></a><a><b/></a></r>\n");
  EXPECT_EQ(watch.opens(), 1);
  // A new call reads the file again: it may have changed in between.
  dir.write("a.xml", "<c/>");
  text = main;
  zIncludeXML::expand(text);
  EXPECT_EQ(body(text), "<r><c/><c/><c/><c/><c/></r>\n");
}

TEST(zIncludeXML, SecondCallResolvesTheNextLevel) {
  TempDir dir;
  dir.write("outer.xml", inDir("<outer><include filename=\"@/inner.xml\"/></outer>", dir));
  dir.write("inner.xml", "<inner><leaf/></inner>");
  const std::string mainPath =
      dir.write("main.xml", inDir("<r><include filename=\"@/outer.xml\"/></r>", dir));
  std::string text;
  zIncludeXML::expand(mainPath, text);
  zIncludeXML::expand(text);
  EXPECT_EQ(body(text), "<r><outer><inner><leaf/></inner></outer></r>\n");
}

TEST(zIncludeXML, KeepsDeclaredEncodingOfTheDocument) {
  TempDir dir;
  dir.write("a.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>");
  std::string text = inDir(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\xE9<include filename=\"@/a.xml\"/></r>",
      dir);
  zIncludeXML::expand(text);
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\xE9<a>\xE9</a></r>\n");
}

TEST(zIncludeXML, ResolvesRelativeNamesAgainstCurrentDirectory) {
  TempDir dir;
  dir.write("a.xml", "<a/>");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string text = "<r><include filename=\"a.xml\"/></r>";
  zIncludeXML::expand(text);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(body(text), "<r><a/></r>\n");
}

TEST(zIncludeXML, InPlaceLeavesBadTextUnchanged) {
  for (std::string text : {"", "not xml", "<r><a></r>", "<?xml version=\"1.0\"?>", "<!--c-->"}) {
    const std::string before = text;
    zIncludeXML::expand(text);
    EXPECT_EQ(text, before);
  }
}

TEST(zIncludeXML, InPlaceReadsUpToFirstZeroByte) {
  std::string text("<r/>\0<<not xml", 14);
  zIncludeXML::expand(text);
  EXPECT_EQ(body(text), "<r/>\n");
}

TEST(zIncludeXML, FileVariantLeavesTargetAloneOnFailure) {
  TempDir dir;
  const std::string bad = dir.write("bad.xml", "<r>");
  for (const std::string& path : {dir.file("missing.xml"), bad, dir.path(), std::string()}) {
    std::string text = "previous content";
    EXPECT_EQ(&zIncludeXML::expand(path, text), &text);
    EXPECT_EQ(text, "previous content") << path;
  }
}

}  // namespace
