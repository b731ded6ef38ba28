// The inserted subtree belongs to the main document: it must stay valid after
// the included document has been released, while the main document is
// serialised and when it is freed by the next call. Run under the sanitizers,
// these tests fail on any name, text or namespace left pointing into the
// released document (xml:lang refers to that document's own xml namespace).

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "zIncludeXML.h"

namespace {

using testsupport::body;
using testsupport::canonical;
using testsupport::TempDir;

// Short texts, xml:lang, xml:id, default and prefixed namespaces (on
// elements and attributes), CDATA, a comment, an entity declared only in
// the included file, and a namespace used inside but declared on the root.
const char* const kMessages =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE messages [<!ENTITY company \"Example\">]>\n"
    "<messages xmlns=\"urn:example:messages\" xmlns:p=\"urn:example:policy\" "
    "xml:lang=\"en\">\n"
    "  <message xml:id=\"m1\" p:allow=\"yes\">a</message>\n"
    "  <message xml:lang=\"de\">Gr\xC3\xBC\xC3\x9F"
    "e</message>\n"
    "  <message xml:lang=\"zh-CN\">\xE4\xBD\xA0\xE5\xA5\xBD</message>\n"
    "  <p:defaults><p:allow_any xml:space=\"preserve\"> </p:allow_any></p:defaults>\n"
    "  <note><![CDATA[<raw & text>]]><!-- c -->&company;</note>\n"
    "</messages>\n";

const char* const kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
    "<use xlink:href=\"#a\" xml:lang=\"fr\"/><g id=\"a\"/></svg>";

class MovedSubtree : public testing::Test {
 protected:
  void SetUp() override {
    messages = dir.write("messages.xml", kMessages);
    icon = dir.write("icon.xml", kIcon);
    // The same files many times over, beside and below each other, under a
    // root that binds the same prefixes to other namespaces.
    std::string main =
        "<config xmlns=\"urn:example:config\" xmlns:p=\"urn:other\" xml:lang=\"ja\">";
    for (int i = 0; i < 20; ++i) {
      main += "<group n=\"" + std::to_string(i) + "\"><include filename=\"" + messages +
              "\"/><include filename=\"" + icon + "\"/></group>";
    }
    main += "</config>";
    mainPath = dir.write("main.xml", main);
  }

  // What one group holds after expansion, as a stand-alone document.
  std::string expectedGroup() const {
    std::string messagesRoot = body(kMessages).substr(body(kMessages).find("<messages"));
    messagesRoot.pop_back();  // the line end after the root element
    return std::string("<group xmlns=\"urn:example:config\" xmlns:p=\"urn:other\" n=\"0\">") +
           messagesRoot + kIcon + "</group>";
  }

  TempDir dir;
  std::string messages, icon, mainPath;
};

TEST_F(MovedSubtree, SerialisesIntactAfterIncludedDocumentIsReleased) {
  std::string text;
  zIncludeXML::expand(mainPath, text);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("<include"), std::string::npos);

  // Every copy carries its own names, texts and namespaces.
  size_t copies = 0;
  for (size_t at = text.find("<message xml:lang=\"de\">Gr\xC3\xBC\xC3\x9F"
                             "e</message>");
       at != std::string::npos; at = text.find("<message xml:lang=\"de\"", at + 1)) {
    ++copies;
  }
  EXPECT_EQ(copies, 20u);
  EXPECT_NE(text.find("<use xlink:href=\"#a\" xml:lang=\"fr\"/>"), std::string::npos);
  EXPECT_NE(text.find("<p:allow_any xml:space=\"preserve\"> </p:allow_any>"), std::string::npos);
  EXPECT_NE(text.find("<![CDATA[<raw & text>]]><!-- c -->&company;"), std::string::npos);

  // In canonical form the first group equals the original files put together.
  const size_t begin = text.find("<group n=\"0\">");
  const size_t end = text.find("</group>", begin) + 8;
  std::string group = text.substr(begin, end - begin);
  group.insert(6, " xmlns=\"urn:example:config\" xmlns:p=\"urn:other\"");
  const std::string expected = expectedGroup();
  EXPECT_EQ(canonical("<!DOCTYPE g [<!ENTITY company \"Example\">]>" + group),
            canonical("<!DOCTYPE g [<!ENTITY company \"Example\">]>" + expected));
}

TEST_F(MovedSubtree, SurvivesReparseAndTheNextCallsFreeingIt) {
  std::string first;
  zIncludeXML::expand(mainPath, first);
  // The next calls free the previous main document with its inserted copies.
  std::string again;
  zIncludeXML::expand(mainPath, again);
  EXPECT_EQ(again, first);
  std::string inPlace = first;
  zIncludeXML::expand(inPlace);
  EXPECT_EQ(inPlace, first);
  EXPECT_EQ(canonical(first), canonical(inPlace));
}

}  // namespace
