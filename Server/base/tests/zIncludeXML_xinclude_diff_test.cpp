// Differential test: real XML files shipped on this machine are split into a
// main document and part files, then put together again both by zIncludeXML
// and by libxml2's XInclude (xmllint --xinclude); each must give back the
// original in canonical form (C14N 1.0 with comments).
//
// Where XInclude differs, and how the split is built around it:
// - XInclude takes every top-level node of an included file, comments and
//   processing instructions too; zIncludeXML takes only the root element.
//   Part files are written with their root element alone.
// - XInclude resolves nested inclusions in one run; zIncludeXML one level per
//   call. The one nested part is resolved by calling expand twice.
// - XInclude records base URIs as xml:base attributes on the included
//   elements; xmllint runs with --nofixup-base-uris so that it does not.
// - XInclude loads the DTD of an included file; parts have none, and the
//   main document's DTD is loaded by neither (xmllint runs with --nonet).

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xinclude.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "zIncludeXML.h"

namespace {

using testsupport::canonical;
using testsupport::TempDir;

constexpr const char* kXmllint = "/usr/bin/xmllint";
constexpr size_t kFilesPerFolder = 3;
constexpr size_t kMaxCuts = 30;
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{4} * 1024 * 1024;

struct Folder {
  const char* path;
  const char* extension;
};

const Folder kFolders[] = {
    {"/usr/share/polkit-1/actions", ".policy"},
    {"/usr/share/mime/packages", ".xml"},
    {"/usr/share/metainfo", ".xml"},
    {"/usr/share/appdata", ".xml"},
    {"/usr/share/fontconfig/conf.avail", ".conf"},
    {"/usr/share/dbus-1", ".conf"},
    {"/usr/share/dbus-1/interfaces", ".xml"},
    {"/usr/share/X11/xkb/rules", ".xml"},
    {"/usr/share/xml/iso-codes", ".xml"},
};

bool isBareInclude(const xmlNode* node) {
  if (!xmlStrEqual(node->name, BAD_CAST "include")) return false;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE || child->type == XML_ENTITY_REF_NODE) return false;
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
        !xmlIsBlankNode(const_cast<xmlNode*>(child))) {
      return false;
    }
  }
  return true;
}

// Files that would not come back unchanged for reasons of their own: an
// include element that zIncludeXML would expand already, XInclude elements
// that xmllint would, or entities whose declarations a part cannot see.
bool usable(xmlDocPtr doc) {
  if (doc->intSubset != nullptr && doc->intSubset->entities != nullptr) return false;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (root == nullptr || xmlFirstElementChild(root) == nullptr) return false;
  std::vector<xmlNodePtr> stack{root};
  while (!stack.empty()) {
    xmlNodePtr node = stack.back();
    stack.pop_back();
    if (isBareInclude(node)) return false;
    if (node->ns != nullptr && xmlStrEqual(node->ns->href, XINCLUDE_NS)) return false;
    for (xmlNodePtr child = xmlFirstElementChild(node); child; child = xmlNextElementSibling(child))
      stack.push_back(child);
  }
  return true;
}

xmlDocPtr readOriginal(const std::string& path) {
  return xmlReadFile(path.c_str(), nullptr,
                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

std::vector<std::string> shippedXmlFiles() {
  std::vector<std::string> found;
  for (const Folder& folder : kFolders) {
    std::error_code error;
    std::vector<std::string> candidates;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path, error)) {
      if (entry.is_regular_file(error) && entry.path().extension() == folder.extension &&
          entry.file_size(error) <= kMaxFileSize) {
        candidates.push_back(entry.path().string());
      }
    }
    std::sort(candidates.begin(), candidates.end());
    size_t taken = 0;
    for (const std::string& path : candidates) {
      if (taken == kFilesPerFolder) break;
      xmlDocPtr doc = readOriginal(path);
      if (doc != nullptr && usable(doc)) {
        found.push_back(path);
        ++taken;
      }
      xmlFreeDoc(doc);
    }
  }
  return found;
}

enum class Style { Include, XInclude };

struct Split {
  std::string mainPath;
  bool nested = false;  // one part holds an include of its own
};

xmlNodePtr includeElement(xmlDocPtr doc, Style style, const std::string& path) {
  xmlNodePtr element = xmlNewDocNode(doc, nullptr, BAD_CAST "include", nullptr);
  if (style == Style::Include) {
    xmlNewProp(element, BAD_CAST "filename", BAD_CAST path.c_str());
  } else {
    xmlSetNs(element, xmlNewNs(element, XINCLUDE_NS, BAD_CAST "xi"));
    xmlNewProp(element, BAD_CAST "href", BAD_CAST path.c_str());
  }
  return element;
}

// Writes element as the root of its own file (namespaces that it uses from
// outside are declared on it) and puts an include element in its place.
void cutOut(xmlNodePtr element, Style style, const std::string& path) {
  xmlDocPtr part = xmlNewDoc(BAD_CAST "1.0");
  xmlDocSetRootElement(part, xmlDocCopyNode(element, part, 1));
  ASSERT_GE(xmlSaveFileEnc(path.c_str(), part, "UTF-8"), 0);
  xmlFreeDoc(part);
  xmlFreeNode(xmlReplaceNode(element, includeElement(element->doc, style, path)));
}

// Every other child element of the root goes to a part file; the first of
// them loses its first child element to a part of its own first.
Split split(const std::string& original, Style style, const TempDir& dir) {
  const std::string prefix = style == Style::Include ? "inc-" : "xi-";
  xmlDocPtr doc = readOriginal(original);
  std::vector<xmlNodePtr> cuts;
  size_t index = 0;
  for (xmlNodePtr child = xmlFirstElementChild(xmlDocGetRootElement(doc));
       child != nullptr && cuts.size() < kMaxCuts; child = xmlNextElementSibling(child)) {
    if (index++ % 2 == 0) cuts.push_back(child);
  }
  Split result;
  if (xmlNodePtr inner = xmlFirstElementChild(cuts.front()); inner != nullptr) {
    cutOut(inner, style, dir.file(prefix + "nested.xml"));
    result.nested = true;
  }
  for (size_t i = 0; i < cuts.size(); ++i) {
    cutOut(cuts[i], style, dir.file(prefix + "part" + std::to_string(i) + ".xml"));
  }
  result.mainPath = dir.file(prefix + "main.xml");
  EXPECT_GE(xmlSaveFile(result.mainPath.c_str(), doc), 0);
  xmlFreeDoc(doc);
  return result;
}

template <typename Check>
void forEachShippedFile(Check check) {
  const std::vector<std::string> files = shippedXmlFiles();
  if (files.empty()) GTEST_SKIP() << "no usable XML files from Debian packages found";
  std::string list;
  for (const std::string& path : files) list += " " + path;
  testing::Test::RecordProperty("files", list);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string expected = canonical(testsupport::readFile(path));
    ASSERT_FALSE(expected.empty());
    TempDir dir;
    check(path, expected, dir);
  }
}

TEST(XIncludeDifferential, ExpandRebuildsShippedFiles) {
  forEachShippedFile(
      [](const std::string& original, const std::string& expected, const TempDir& dir) {
        const Split parts = split(original, Style::Include, dir);
        std::string text;
        zIncludeXML::expand(parts.mainPath, text);
        ASSERT_FALSE(text.empty());
        if (parts.nested) {
          EXPECT_NE(text.find("<include"), std::string::npos);
          zIncludeXML::expand(text);
        }
        EXPECT_EQ(canonical(text), expected);
      });
}

TEST(XIncludeDifferential, XmllintRebuildsTheSameSplit) {
  if (access(kXmllint, X_OK) != 0) GTEST_SKIP() << kXmllint << " is missing (libxml2-utils)";
  forEachShippedFile(
      [](const std::string& original, const std::string& expected, const TempDir& dir) {
        const Split parts = split(original, Style::XInclude, dir);
        const auto result = testsupport::runProcess(
            {kXmllint, "--xinclude", "--nonet", "--nofixup-base-uris", parts.mainPath}, "", dir);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(canonical(result.out), expected);
      });
}

}  // namespace
