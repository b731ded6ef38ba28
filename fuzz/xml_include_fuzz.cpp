// zIncludeXML::expand on XML text in place, with include targets in a small
// private folder: text that is not well-formed stays as it was, well-formed
// text stays well-formed, and once the nesting of the folder's files is used
// up no empty include element is left below the root.
//
// Input: the XML text. A document whose file names hold a '/' is skipped,
// so only the folder's files are ever read.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_folder.h"
#include "zIncludeXML.h"
#include "zXMLParser.h"

namespace {

fuzz::Folder folder;

// The deepest chain of includes among the folder's files: b.xml and d.xml
// include a.xml, which includes nothing.
constexpr int kFolderDepth = 2;

void writeFolder() {
  folder.write("a.xml",
               "<?xml version=\"1.0\"?><!-- before --><a xml:lang=\"zh\" xmlns:n=\"urn:n\" "
               "n:x=\"1\"><n:item id=\"1\">文本</n:item><![CDATA[<raw>]]><?pi data?></a>");
  folder.write("b.xml", "<b><include filename=\"a.xml\"/><c>text</c></b>");
  folder.write("d.xml",
               "<!DOCTYPE d [<!ENTITY e \"entity text\"><!ATTLIST d x CDATA \"1\">]>"
               "<d>&e;<include filename=\"a.xml\"/></d>");
  folder.write("gbk.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><g>\xc7\xe0</g>");
  folder.write("bad.xml", "<unclosed>");
  folder.write("empty.xml", "");
  ::mkdir((folder.path() + "/dir.xml").c_str(), 0700);
}

// Every file name in the document's elements stays in the folder.
bool namesStayInFolder(const zXMLParser& parser, xmlNodePtr node) {
  for (xmlNodePtr child = parser.getChildNode(node, nullptr); child != nullptr;
       child = parser.getNextNode(child, nullptr)) {
    char name[1024];
    if (parser.getNodePropStr(child, "filename", name, sizeof name) &&
        std::string(name).find('/') != std::string::npos) {
      return false;
    }
    if (!namesStayInFolder(parser, child)) return false;
  }
  return true;
}

bool safe(const std::string& text) {
  zXMLParser parser;
  if (!parser.initStr(text.c_str())) return true;  // nothing is expanded
  xmlNodePtr root = parser.getRootNode(nullptr);
  char name[1024];
  if (root && parser.getNodePropStr(root, "filename", name, sizeof name) &&
      std::string(name).find('/') != std::string::npos) {
    return false;
  }
  return namesStayInFolder(parser, root);
}

// An include element with nothing at all inside, below node.
bool hasEmptyInclude(xmlNodePtr node) {
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(child->name, BAD_CAST "include") && child->children == nullptr) return true;
    if (hasEmptyInclude(child)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  folder.create(argc, argv);
  writeFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The text is taken in place as a C string: it ends at its first zero byte.
  const std::string input(reinterpret_cast<const char*>(data),
                          std::find(data, data + size, std::uint8_t{0}) - data);
  if (!safe(input)) return 0;

  zXMLParser check;
  const bool wellFormed = check.initStr(input.c_str());
  std::string text = input;
  folder.inside([&] { zIncludeXML::expand(text); });
  if (!wellFormed) {
    FUZZ_CHECK(text == input, "text that is not well-formed stays as it was");
    return 0;
  }
  FUZZ_CHECK(text.find('\0') == std::string::npos && check.initStr(text),
             "well-formed text stays well-formed");

  // One level per call: the folder's files nest kFolderDepth deep, so that
  // many calls in all use every include up. A call that leaves the text as
  // it was had nothing to do or refused the document (an entity declared
  // differently in an included file); its includes then stay.
  bool refused = text == input;
  for (int level = 1; level < kFolderDepth && !refused; ++level) {
    if (!safe(text)) return 0;
    const std::string before = text;
    folder.inside([&] { zIncludeXML::expand(text); });
    FUZZ_CHECK(check.initStr(text), "expanded text stays well-formed");
    refused = text == before;
  }
  if (refused) return 0;
  xmlNodePtr root = check.getRootNode(nullptr);
  FUZZ_CHECK(root != nullptr, "the document keeps its root");
  FUZZ_CHECK(!hasEmptyInclude(root), "no empty include element is left below the root");
  return 0;
}
