// zXMLParser: what it loads and refuses, how it walks and counts nodes, how
// it copies an attribute into a bounded buffer, and how it serialises.

#include "zXMLParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace {

using testsupport::finishesDespiteFifo;
using testsupport::TempDir;

TEST(zXMLParser, RefusesWhatIsNotARegularWellFormedFile) {
  TempDir dir;
  const std::string fifo = testsupport::makeFifo(dir, "fifo.xml");
  const std::string bad = dir.write("bad.xml", "<r>");
  const std::string good = dir.write("good.xml", "<good/>");
  zXMLParser parser;
  for (const std::string& name : {dir.path(), fifo, bad, dir.file("missing.xml"), std::string()}) {
    // A good document is loaded before every bad name, so the null root below shows that the
    // failed initFile dropped it.
    ASSERT_TRUE(parser.initFile(good));
    // Starts as true so that the false expected below can only come from initFile.
    bool loaded = true;
    // Opening a FIFO for reading can block until a writer appears, so the call runs under a helper
    // instead of directly.
    ASSERT_TRUE(finishesDespiteFifo(fifo, [&] { loaded = parser.initFile(name); })) << name;
    EXPECT_FALSE(loaded) << name;
    // The document loaded before is gone either way.
    EXPECT_EQ(parser.getRootNode(nullptr), nullptr) << name;
  }
  // The cast gives the null pointer the type const char*.
  EXPECT_FALSE(parser.initFile(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(parser.initStr(static_cast<const char*>(nullptr)));
  // The 9 bytes are two 4-byte elements around a zero byte. initStr refuses such text, where
  // zIncludeXML::expand reads up to the zero.
  EXPECT_FALSE(parser.initStr(std::string("<r/>\0<x/>", 9)));
}

TEST(zXMLParser, RootLookupHonoursTheName) {
  zXMLParser parser;
  EXPECT_EQ(parser.getRootNode(nullptr), nullptr);
  // The leading comment is a top-level node too, and the lookup has to pass over it to reach the
  // root.
  ASSERT_TRUE(parser.initStr("<!--c--><root/>"));
  ASSERT_NE(parser.getRootNode(nullptr), nullptr);
  EXPECT_EQ(parser.getRootNode("root"), parser.getRootNode(nullptr));
  EXPECT_EQ(parser.getRootNode("other"), nullptr);
  parser.final();
  EXPECT_EQ(parser.getRootNode(nullptr), nullptr);
}

TEST(zXMLParser, WalksElementsOnly) {
  zXMLParser parser;
  // Text, a comment, a processing instruction, an entity reference and CDATA all come before the
  // first element, and the walk must skip each of them.
  ASSERT_TRUE(
      parser.initStr("<!DOCTYPE r [<!ENTITY e \"<x/>\">]>"
                     "<r>text<!--c--><?pi?>&e;<![CDATA[d]]><a/> <b/><a/>tail</r>"));
  xmlNodePtr root = parser.getRootNode(nullptr);
  std::string names;
  for (xmlNodePtr n = parser.getChildNode(root, nullptr); n; n = parser.getNextNode(n, nullptr)) {
    names += reinterpret_cast<const char*>(n->name);
  }
  EXPECT_EQ(names, "aba");
  xmlNodePtr b = parser.getChildNode(root, "b");
  ASSERT_NE(b, nullptr);
  // The search starts after the given node: from the first a it passes b and finds the second a.
  // That one is b->next because no white space stands between them.
  EXPECT_EQ(parser.getNextNode(parser.getChildNode(root, nullptr), "a"), b->next);
  EXPECT_EQ(parser.getChildNode(b, nullptr), nullptr);
  EXPECT_EQ(parser.getChildNode(nullptr, nullptr), nullptr);
  EXPECT_EQ(parser.getNextNode(nullptr, nullptr), nullptr);
}

TEST(zXMLParser, CountsElementsAndTextThatIsNotBlank) {
  struct Case {
    const char* element;
    const char* name;
    unsigned int count;
  };
  // With a null name, elements, entity references and text or CDATA that is not blank count one
  // each. In the row expecting 3 these are a, " x " and b, while the blank text at both ends is
  // left out. With a name, only elements of that name count.
  const Case cases[] = {
      {"<i/>", nullptr, 0},
      {"<i> \n\t </i>", nullptr, 0},
      {"<i><!--c--><?p?></i>", nullptr, 0},
      {"<i><![CDATA[ ]]></i>", nullptr, 0},
      {"<i>conf.d</i>", nullptr, 1},
      {"<i><![CDATA[x]]></i>", nullptr, 1},
      {"<i>&e;</i>", nullptr, 1},
      {"<i> <a/> x <b/> </i>", nullptr, 3},
      {"<i><a/>t<b/><a/></i>", "a", 2},
  };
  zXMLParser parser;
  for (const Case& c : cases) {
    // The DOCTYPE declares e for the row that refers to it.
    ASSERT_TRUE(parser.initStr(std::string("<!DOCTYPE i [<!ENTITY e \"v\">]>") + c.element));
    EXPECT_EQ(parser.getChildNodeNum(parser.getRootNode(nullptr), c.name), c.count) << c.element;
  }
  EXPECT_EQ(parser.getChildNodeNum(nullptr, nullptr), 0u);
}

TEST(zXMLParser, CopiesAttributeOnlyWhenItFits) {
  struct Case {
    const char* element;
    int size;
    bool found;
    const char* value;
  };
  // The size includes the terminator: "abc" needs 4 bytes and fits, "abcd" needs 5 and is refused
  // instead of cut short. References such as &amp; and &#x41; are decoded before copying, and an
  // attribute in a namespace is not found by its local name alone.
  const Case cases[] = {
      {"<i f=\"abc\"/>", 4, true, "abc"},
      {"<i f=\"abcd\"/>", 4, false, nullptr},  // no room for the terminator
      {"<i f=\"\"/>", 1, true, ""},
      {"<i f=\"a&amp;b&#x41;&lt;\"/>", 16, true, "a&bA<"},
      {"<i g=\"abc\"/>", 16, false, nullptr},
      {"<i xmlns:n=\"urn:n\" n:f=\"abc\"/>", 16, false, nullptr},
      {"<i f=\"&e;\"/>", 16, false, nullptr},  // entities are not substituted
      {"<i f=\"abc\"/>", 0, false, nullptr},
  };
  zXMLParser parser;
  for (const Case& c : cases) {
    ASSERT_TRUE(parser.initStr(std::string("<!DOCTYPE i [<!ENTITY e \"v\">]>") + c.element));
    char buffer[16];
    // The filler makes a write visible: after a refusal the first byte must still be '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(parser.getNodePropStr(parser.getRootNode(nullptr), "f", buffer, c.size), c.found)
        << c.element;
    if (c.found) {
      EXPECT_STREQ(buffer, c.value) << c.element;
    } else {
      EXPECT_EQ(buffer[0], '#') << c.element;
    }
  }
  char buffer[4];
  EXPECT_FALSE(parser.getNodePropStr(nullptr, "f", buffer, 4));
  // The document of the last case is still loaded, so the node is valid here and the null buffer
  // is what gets refused.
  EXPECT_FALSE(parser.getNodePropStr(parser.getRootNode(nullptr), "f", nullptr, 4));
}

TEST(zXMLParser, DumpsTheWholeDocument) {
  zXMLParser parser;
  // The old content shows that dump empties the target when no document is loaded.
  std::string text = "old";
  EXPECT_EQ(&parser.dump(text), &text);
  EXPECT_EQ(text, "");

  ASSERT_TRUE(parser.initStr("<!--top--><r a=\"1\"><b>\xE4\xBD\xA0</b></r>"));
  // The source has no XML declaration, yet the dump writes one with UTF-8, and the three-byte
  // character stays as raw bytes instead of a character reference.
  parser.dump(text, false);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--top-->\n"
            "<r a=\"1\"><b>\xE4\xBD\xA0</b></r>\n");
  // The second dump replaces the text of the first. Formatting indents b by two spaces but leaves
  // its text on the same line.
  parser.dump(text, true);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--top-->\n"
            "<r a=\"1\">\n  <b>\xE4\xBD\xA0</b>\n</r>\n");
}

}  // namespace
