// adoptSubtree: a subtree moved into another document stays valid after its
// own document is freed, whichever dictionary each document uses. The
// sanitizers turn any string or namespace left behind into a failure.

#include "xmlAdopt.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <string>

namespace {

struct FreeDoc {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, FreeDoc>;

// Each document parsed with a context of its own has a dictionary of its own.
Doc parse(const std::string& text, int options = 0) {
  return Doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                           options | XML_PARSE_NONET));
}

std::string serialise(xmlDocPtr doc) {
  xmlChar* out = nullptr;
  int len = 0;
  xmlDocDumpMemory(doc, &out, &len);
  std::string text(reinterpret_cast<char*>(out), len);
  xmlFree(out);
  return text;
}

const char* const kPart =
    "<!DOCTYPE p [<!ENTITY e \"entity text\">]>"
    "<p xmlns=\"urn:p\" xmlns:q=\"urn:q\" xml:lang=\"de\" q:a=\"1\">"
    "<q:x xml:space=\"preserve\"> </q:x><y xml:id=\"i1\">a</y>&e;<?pi data?></p>";
const char* const kMoved =
    "<p xmlns=\"urn:p\" xmlns:q=\"urn:q\" xml:lang=\"de\" q:a=\"1\">"
    "<q:x xml:space=\"preserve\"> </q:x><y xml:id=\"i1\">a</y>&e;<?pi data?></p>";

TEST(adoptSubtree, MovedSubtreeOutlivesItsDocument) {
  enum class Target { OtherDictionary, NoDictionary };
  for (Target target : {Target::OtherDictionary, Target::NoDictionary}) {
    Doc main = target == Target::OtherDictionary ? parse("<r><here/></r>")
                                                 : parse("<r><here/></r>", XML_PARSE_NODICT);
    ASSERT_EQ(main->dict == nullptr, target == Target::NoDictionary);
    xmlNodePtr place = xmlDocGetRootElement(main.get())->children;
    {
      Doc part = parse(kPart);
      ASSERT_NE(part->dict, main->dict);
      xmlNodePtr root = xmlDocGetRootElement(part.get());
      ASSERT_TRUE(adoptSubtree(root, place));
      ASSERT_NE(xmlAddNextSibling(place, root), nullptr);
    }  // the included document and its dictionary are gone
    EXPECT_EQ(serialise(main.get()),
              std::string("<?xml version=\"1.0\"?>\n<r><here/>") + kMoved + "</r>\n");
  }
}

TEST(adoptSubtree, RefusesNullArguments) {
  Doc main = parse("<r/>");
  EXPECT_FALSE(adoptSubtree(nullptr, xmlDocGetRootElement(main.get())));
  EXPECT_FALSE(adoptSubtree(xmlDocGetRootElement(main.get()), nullptr));
}

}  // namespace
