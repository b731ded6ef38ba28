#include "zIncludeXML.h"

#include <cstring>
#include <new>

#include "xmlAdopt.h"

// parser is constructed first and destroyed last.
zXMLParser zIncludeXML::parser;
zXMLParser zIncludeXML::childparser;

namespace {

constexpr int kFileNameSize = 1024;

bool isIncludeElement(const xmlNode* node) {
  return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST "include");
}

}  // namespace

std::string& zIncludeXML::expand(const std::string& xmlFileName, std::string& xmlStr) {
  if (!parser.initFile(xmlFileName)) return xmlStr;
  xmlNodePtr root = parser.getRootNode(nullptr);
  if (expand(&parser, root)) parser.dump(xmlStr, false);
  return xmlStr;
}

std::string& zIncludeXML::expand(std::string& xmlStr) {
  const size_t size = xmlStr.size();
  char* buffer = new (std::nothrow) char[size + 1];
  if (buffer == nullptr) return xmlStr;
  // Always a zero-terminated string: the text up to its first zero byte,
  // zeros after it.
  const size_t textLen = ::strnlen(xmlStr.data(), size);
  std::memcpy(buffer, xmlStr.data(), textLen);
  std::memset(buffer + textLen, 0, size + 1 - textLen);
  if (parser.initStr(buffer)) {
    xmlNodePtr root = parser.getRootNode(nullptr);
    if (expand(&parser, root)) parser.dump(xmlStr, false);
  }
  delete[] buffer;
  return xmlStr;
}

bool zIncludeXML::expand(zXMLParser* parser, xmlNodePtr parent) {
  if (parser == nullptr || parent == nullptr) return false;
  xmlNodePtr child = parser->getChildNode(parent, nullptr);
  while (child != nullptr) {
    // Taken first: child may be freed below, and the scan goes on behind
    // whatever is inserted after it.
    xmlNodePtr next = parser->getNextNode(child, nullptr);
    if (parser->getChildNodeNum(child, nullptr) != 0) {
      expand(parser, child);
    } else if (isIncludeElement(child)) {
      replaceInclude(parser, child);
    }
    child = next;
  }
  return true;
}

// Kept out of the recursive function so that its buffer is not on the stack
// once per nesting level.
[[gnu::noinline]] void zIncludeXML::replaceInclude(zXMLParser* parser, xmlNodePtr include) {
  char filename[kFileNameSize];
  if (parser->getNodePropStr(include, "filename", filename, kFileNameSize)) {
    if (childparser.initFile(filename)) {
      xmlNodePtr root = childparser.getRootNode(nullptr);
      if (root != nullptr) {
        // Linked as it is, the subtree would keep pointing into the included
        // document, which final() frees.
        if (adoptSubtree(root, include)) {
          xmlAddNextSibling(include, root);
        } else {
          xmlUnlinkNode(root);  // out of memory: left to leak, never freed
        }
      }
    }
    childparser.final();
  }
  xmlUnlinkNode(include);
  xmlFreeNode(include);
}
