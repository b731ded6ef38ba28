// What comes along with an included root besides its elements: the entity
// declarations it uses; and what stops an expansion: a clash of two
// declarations, an undeclared entity, the size limit. Also the encoding the
// result is written in.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "include_cases.h"
#include "test_support.h"
#include "zIncludeXML.h"

namespace {

using testsupport::body;
using testsupport::canonical;
using testsupport::caseName;
using testsupport::EntityCase;
using testsupport::inDir;
using testsupport::kEnt;
using testsupport::kEntityCases;
using testsupport::TempDir;

// Expands documents whose included files bring entity declarations or other encodings, and checks
// the exact text that results. The parameterised test runs every shared entity case through both
// forms of expand, from a file and in place, which must agree. The other tests build their own
// files and cover the entity's text, the size limit and the output encoding.
class EntityCases : public testing::TestWithParam<EntityCase> {};

TEST_P(EntityCases, FileAndInPlace) {
  const EntityCase& c = GetParam();
  TempDir dir;
  for (const auto& [name, content] : c.files) dir.write(name, content);
  const std::string main = inDir(c.main, dir);
  const std::string mainPath = dir.write("main.xml", main);

  // A marker value: if expansion fails, the output string must still hold it.
  std::string fromFile = "before";
  zIncludeXML::expand(mainPath, fromFile);
  std::string inPlace = main;
  zIncludeXML::expand(inPlace);
  // An empty expected text marks a case that must fail. Both strings then stay as they were, and
  // lastError gives the reason.
  if (*c.expected == '\0') {
    EXPECT_EQ(fromFile, "before");
    EXPECT_EQ(inPlace, main);
    EXPECT_NE(zIncludeXML::lastError().find(c.reason), std::string::npos)
        << zIncludeXML::lastError();
    return;
  }
  EXPECT_EQ(body(fromFile), c.expected);
  EXPECT_EQ(inPlace, fromFile);
  EXPECT_EQ(zIncludeXML::lastError(), "");
  // The result reads back, every reference with its text.
  EXPECT_NE(canonical(fromFile), "");
}

INSTANTIATE_TEST_SUITE_P(zIncludeXML, EntityCases, testing::ValuesIn(kEntityCases), caseName);

TEST(zIncludeXML, IncludedEntityKeepsItsText) {
  TempDir dir;
  dir.write("ent.xml", kEnt);
  std::string text = inDir("<r><include filename=\"@/ent.xml\"/></r>", dir);
  zIncludeXML::expand(text);
  // canonical substitutes entities, so the text appears only if the declaration came along with
  // the reference.
  EXPECT_EQ(canonical(text), "<r><c>entity text x</c></r>");
}

TEST(zIncludeXML, SizeLimitStopsTheExpansion) {
  TempDir dir;
  // The part is 1007 bytes long. One copy fits under a limit of 1500, two do not, and with 3000
  // the whole result fits. A limit of 0 must let the expansion through.
  const std::string part = dir.write("part.xml", "<a>" + std::string(1000, 'x') + "</a>");
  const std::string main =
      "<r><include filename=\"" + part + "\"/><include filename=\"" + part + "\"/></r>";
  struct Case {
    size_t limit;
    bool expanded;
  };
  for (const Case c : {Case{0, true}, Case{1500, false}, Case{3000, true}}) {
    zIncludeXML::setSizeLimit(c.limit);
    std::string text = main;
    zIncludeXML::expand(text);
    EXPECT_EQ(text != main, c.expanded) << c.limit;
    EXPECT_EQ(zIncludeXML::lastError().find("limit of 1500 bytes") != std::string::npos,
              !c.expanded)
        << zIncludeXML::lastError();
  }
  // The limit stays set between calls, so it is put back for the tests that run later in this
  // process.
  zIncludeXML::setSizeLimit(zIncludeXML::kDefaultSizeLimit);
  EXPECT_GT(zIncludeXML::sizeLimit(), size_t{0});
}

TEST(zIncludeXML, WritesAnEncodingThatReadsBack) {
  TempDir dir;
  dir.write("a.xml", "<a>\xC3\xA9</a>");  // UTF-8
  struct Case {
    const char* name;
    std::string main;  // the document as bytes
    std::string expected;
  };
  const std::string include = "<include filename=\"" + dir.file("a.xml") + "\"/>";
  const std::string utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The included file is UTF-8 in every row. In the GBK row its C3 A9 must come out as A8 A6, the
  // same character in the main document's encoding.
  const Case cases[] = {
      {"UTF-7 is written as UTF-8",
       "<?xml version=\"1.0\" encoding=\"UTF-7\"?><r>x" + include + "</r>",
       utf8Declaration + "<r>x<a>\xC3\xA9</a></r>\n"},
      {"GBK stays GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?><r>\xD6\xD0" + include + "</r>",
       "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<r>\xD6\xD0<a>\xA8\xA6</a></r>\n"},
      {"no declaration is UTF-8", "<r>" + include + "</r>",
       utf8Declaration + "<r><a>\xC3\xA9</a></r>\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.main;
    zIncludeXML::expand(text);
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

TEST(zIncludeXML, Utf16FileIsWrittenAsUtf8) {
  TempDir dir;
  dir.write("a.xml", "<a/>");
  // "<?xml version="1.0" encoding="UTF-16"?><r>é<include .../></r>" in UTF-16LE with a BOM.
  const std::string utf8 =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\xC3\xA9<include filename=\"" +
      dir.file("a.xml") + "\"/></r>";
  // Converted by hand: the mark FF FE, then two bytes for each character, low byte first.
  std::string utf16 = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size(); ++i) {
    // C3 starts the two-byte UTF-8 form of é, U+00E9, which becomes E9 00. The extra ++i skips its
    // second byte, A9.
    if (utf8[i] == '\xC3') {
      // The length is given because the literal holds a zero byte, at which the plain constructor
      // would stop.
      utf16 += std::string("\xE9\x00", 2);
      ++i;
    } else {
      utf16 += utf8[i];
      utf16 += '\0';
    }
  }
  const std::string path = dir.write("utf16.xml", utf16);
  std::string text;
  zIncludeXML::expand(path, text);
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\xC3\xA9<a/></r>\n");
}

}  // namespace
