// Hostile input: every case returns promptly, without a crash, without
// reading a file that it should not, and with a result of bounded size.

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "zIncludeXML.h"

namespace {

using testsupport::body;
using testsupport::finishesDespiteFifo;
using testsupport::OpenWatch;
using testsupport::TempDir;

// Feeds expand with documents built to grow, to reach other files, to nest too deeply or to block
// on opening, and checks that the result stays small and the rest of the document survives. Most
// inputs are tried both directly and through an include, since the two are parsed separately. An
// OpenWatch shows whether a file was opened, and a time limit catches a reader that hangs on a
// FIFO. This constant is how much a result may exceed its input: room for a declaration, not for
// expanded entities.
constexpr size_t kSmall = size_t{64} * 1024;

// Each entity refers ten times to the one before. l0 has 12 characters, l1 stands for 120, and l12
// for 12 times 10^12, all from a few hundred bytes of declarations and the text in use.
std::string laughs(const std::string& use) {
  std::string dtd = "<!DOCTYPE r [<!ENTITY l0 \"lollollollol\">";
  for (int i = 1; i <= 12; ++i) {
    dtd += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) dtd += "&l" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  return dtd + "]>" + use;
}

// Growth without nesting: 20000 references to one entity of 100000 characters stand for 2 * 10^9
// characters, from about 200 KB of input. A limit on entity depth alone would not catch it.
std::string quadratic() {
  std::string text = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><r>";
  for (int i = 0; i < 20000; ++i) text += "&big;";
  return text + "</r>";
}

std::string deep(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<a>";
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

TEST(HostileInput, EntityBombsStayUnexpanded) {
  TempDir dir;
  const std::string bombs[] = {
      laughs("<r>&l12;</r>"),
      laughs("<r a=\"&l12;\"/>"),
      laughs("<r><include filename=\"&l12;\"/></r>"),
      quadratic(),
  };
  for (const std::string& bomb : bombs) {
    std::string text = bomb;
    zIncludeXML::expand(text);
    // The bound is relative to the input, so both a refusal that leaves the text alone and a
    // result with its references kept will pass.
    EXPECT_LT(text.size(), bomb.size() + kSmall);

    const std::string part = dir.write("bomb.xml", bomb);
    std::string viaInclude = "<r><include filename=\"" + part + "\"/></r>";
    zIncludeXML::expand(viaInclude);
    EXPECT_LT(viaInclude.size(), bomb.size() + kSmall);
  }
}

TEST(HostileInput, ExternalEntitiesAndDtdsAreNeverRead) {
  TempDir dir;
  const std::string secret = dir.write("secret", "SECRET-MARKER");
  {
    // First proves that the watch notices a plain read; otherwise the checks for an untouched file
    // below would pass even with a watch that sees nothing.
    OpenWatch control(secret);
    testsupport::readFile(secret);
    ASSERT_TRUE(control.touched()) << "the watch must see a read";
  }
  const std::string documents[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]><r/>",
      "<!DOCTYPE r SYSTEM \"" + secret + "\"><r/>",
      "<!DOCTYPE r PUBLIC \"-//X//DTD X//EN\" \"" + secret + "\"><r/>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r a=\"&x;\"/>",
      "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + secret +
          "\" parse=\"text\"/></r>",
  };
  for (const std::string& document : documents) {
    // One watch spans all three calls for this document: in place, through an include and from a
    // file.
    OpenWatch watch(secret);
    std::string text = document;
    zIncludeXML::expand(text);
    EXPECT_EQ(text.find("SECRET-MARKER"), std::string::npos) << document;

    const std::string part = dir.write("part.xml", document);
    std::string viaInclude = "<r><include filename=\"" + part + "\"/></r>";
    zIncludeXML::expand(viaInclude);
    EXPECT_EQ(viaInclude.find("SECRET-MARKER"), std::string::npos) << document;

    std::string viaFile;
    zIncludeXML::expand(part, viaFile);
    EXPECT_EQ(viaFile.find("SECRET-MARKER"), std::string::npos) << document;
    // Stronger than the searches for the marker, which would miss a file that was opened but whose
    // text was not copied.
    EXPECT_FALSE(watch.touched()) << document;
  }
}

TEST(HostileInput, DeepNestingIsRefused) {
  TempDir dir;
  const std::string nested = deep(100000);
  std::string text = nested;
  zIncludeXML::expand(text);
  // A main document that is too deep leaves the string as it was. An included one is dropped
  // below, and the rest is still written.
  EXPECT_EQ(text, nested);

  const std::string path = dir.write("deep.xml", nested);
  std::string fromFile = "before";
  zIncludeXML::expand(path, fromFile);
  EXPECT_EQ(fromFile, "before");

  std::string viaInclude = "<r><include filename=\"" + path + "\"/><k/></r>";
  zIncludeXML::expand(viaInclude);
  EXPECT_EQ(body(viaInclude), "<r><k/></r>\n");
}

TEST(HostileInput, IncludeOfDirectoryFifoOrMissingFileIsDropped) {
  TempDir dir;
  const std::string fifo = testsupport::makeFifo(dir, "fifo.xml");
  // The list covers a directory, a FIFO, a missing file and an empty name. The element k shows
  // that the expansion went on after the dropped include.
  for (const std::string& name : {dir.path(), fifo, dir.file("missing.xml"), std::string("")}) {
    std::string text = "<r><include filename=\"" + name + "\"/><k/></r>";
    // Opening a FIFO for reading normally waits for a writer, so a plain call could hang the whole
    // test run.
    ASSERT_TRUE(finishesDespiteFifo(fifo, [&] { zIncludeXML::expand(text); })) << name;
    EXPECT_EQ(body(text), "<r><k/></r>\n") << name;
  }
}

TEST(HostileInput, FilenameMustFitIn1024Bytes) {
  TempDir dir;
  const std::string part = dir.write("a.xml", "<a/>");
  // The same file under a name of the given length, padded with "./".
  auto nameOfLength = [&](size_t length) {
    // Adds "./" while two more bytes and the 5 of "a.xml" fit, then a single "/" if one byte is
    // left. From 10 bytes to a length of 20: 12, 14, a slash makes 15, and the name makes 20.
    std::string name = dir.path() + "/";
    while (name.size() + 2 + 5 <= length) name += "./";
    if (name.size() + 5 < length) name += "/";
    name += "a.xml";
    return name;
  };
  struct Case {
    size_t length;
    const char* expected;
  };
  // 1023 is the longest name accepted, which leaves one of the 1024 bytes for a terminating zero.
  for (const Case& c : {Case{1023, "<r><a/><k/></r>\n"}, Case{1024, "<r><k/></r>\n"},
                        Case{5000, "<r><k/></r>\n"}}) {
    const std::string name = nameOfLength(c.length);
    ASSERT_EQ(name.size(), c.length);
    OpenWatch watch(part);
    std::string text = "<r><include filename=\"" + name + "\"/><k/></r>";
    zIncludeXML::expand(text);
    EXPECT_EQ(body(text), c.expected) << c.length;
    // A name that is too long must not be cut and tried: the file stays unopened.
    EXPECT_EQ(watch.touched(), c.length < 1024) << c.length;
  }
}

}  // namespace
