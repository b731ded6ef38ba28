// zIncludeXML: which elements are replaced, by what, in which order, and
// what is left alone.

#include "zIncludeXML.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "include_cases.h"
#include "test_support.h"

namespace {

using testsupport::body;
using testsupport::caseName;
using testsupport::IncludeCase;
using testsupport::inDir;
using testsupport::kIncludeCases;
using testsupport::TempDir;

class IncludeCases : public testing::TestWithParam<IncludeCase> {};

// Each case runs through both overloads, file to string and in place, and both must give the same
// document.
TEST_P(IncludeCases, FileAndInPlaceGiveTheExpectedDocument) {
  const IncludeCase& c = GetParam();
  TempDir dir;
  for (const auto& [name, content] : c.files) dir.write(name, inDir(content, dir));
  const std::string mainPath = dir.write("main.xml", inDir(c.main, dir));
  const std::string expected = inDir(c.expected, dir);

  std::string fromFile;
  zIncludeXML::expand(mainPath, fromFile);
  EXPECT_EQ(body(fromFile), expected);

  // The in-place overload overwrites its argument, so it gets a fresh copy of the main document.
  std::string inPlace = inDir(c.main, dir);
  // Comparing addresses shows that expand returns a reference to the string it was given, not to a
  // copy.
  EXPECT_EQ(&zIncludeXML::expand(inPlace), &inPlace);
  EXPECT_EQ(body(inPlace), expected);
}

INSTANTIATE_TEST_SUITE_P(zIncludeXML, IncludeCases, testing::ValuesIn(kIncludeCases), caseName);

// Five includes reach one file by three spellings: its plain path, a symlink and a path with "./".
// A single open therefore means that files are matched by identity and not by the text of their
// names.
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
  // Expansion replaces the includes in text, so main keeps them for the second call.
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

// The first call brings in outer.xml with its own include still unexpanded; the second call, on
// that result, replaces it with the root of inner.xml.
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

// The included file holds é as the two UTF-8 bytes C3 A9. In the ISO-8859-1 result it must be the
// single byte E9, like the one already in the main document.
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
  // The working directory belongs to the whole process, so it is put back before the result is
  // checked.
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(body(text), "<r><a/></r>\n");
}

TEST(zIncludeXML, InPlaceLeavesBadTextUnchanged) {
  // In order: no text, no markup, mismatched tags, then a declaration and a comment without a root
  // element.
  for (std::string text : {"", "not xml", "<r><a></r>", "<?xml version=\"1.0\"?>", "<!--c-->"}) {
    const std::string before = text;
    zIncludeXML::expand(text);
    EXPECT_EQ(text, before);
  }
}

TEST(zIncludeXML, InPlaceReadsUpToFirstZeroByte) {
  // The length 14 counts 4 bytes of XML, the zero byte and 9 bytes after it; without it the string
  // would end at the zero.
  std::string text("<r/>\0<<not xml", 14);
  zIncludeXML::expand(text);
  EXPECT_EQ(body(text), "<r/>\n");
}

TEST(zIncludeXML, FileVariantLeavesTargetAloneOnFailure) {
  TempDir dir;
  const std::string bad = dir.write("bad.xml", "<r>");
  // A missing file, a malformed one, a directory and an empty path.
  for (const std::string& path : {dir.file("missing.xml"), bad, dir.path(), std::string()}) {
    std::string text = "previous content";
    // The target comes back on failure too, so the return value cannot tell a caller that nothing
    // was loaded.
    EXPECT_EQ(&zIncludeXML::expand(path, text), &text);
    EXPECT_EQ(text, "previous content") << path;
  }
}

}  // namespace
