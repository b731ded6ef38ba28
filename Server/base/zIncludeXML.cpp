/*
 * Expands include elements in a file or a string through one shared static parser. Both public
 * overloads clear error, parse, and pass the root to the private expand, which leaves the work to
 * an IncludeExpansion. The result is dumped only after success, so a failure leaves xmlStr as it
 * was and its reason in error.
 */
#include "zIncludeXML.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "includeExpansion.h"

zXMLParser zIncludeXML::parser;
size_t zIncludeXML::limit = zIncludeXML::kDefaultSizeLimit;
std::string zIncludeXML::error;

std::string& zIncludeXML::expand(const std::string& xmlFileName, std::string& xmlStr) {
  error.clear();
  if (!parser.initFile(xmlFileName)) {
    error = "cannot read or parse " + xmlFileName;
    return xmlStr;
  }
  struct stat st {};
  // A failed stat counts as size 0 and does not stop the expansion.
  const size_t startSize = ::stat(xmlFileName.c_str(), &st) == 0 ? st.st_size : 0;
  xmlNodePtr root = parser.getRootNode(nullptr);
  if (expand(&parser, root, startSize)) parser.dump(xmlStr, false);
  return xmlStr;
}

std::string& zIncludeXML::expand(std::string& xmlStr) {
  error.clear();
  const size_t size = xmlStr.size();
  char* buffer = new (std::nothrow) char[size + 1];
  if (buffer == nullptr) {
    error = "out of memory";
    return xmlStr;
  }
  // Always a zero-terminated string: the text up to its first zero byte,
  // zeros after it.
  const size_t textLen = ::strnlen(xmlStr.data(), size);
  std::memcpy(buffer, xmlStr.data(), textLen);
  std::memset(buffer + textLen, 0, size + 1 - textLen);
  if (parser.initStr(buffer)) {
    xmlNodePtr root = parser.getRootNode(nullptr);
    if (expand(&parser, root, textLen)) parser.dump(xmlStr, false);
  } else {
    error = "the text is not well-formed XML";
  }
  delete[] buffer;
  return xmlStr;
}

bool zIncludeXML::expand(zXMLParser* document, xmlNodePtr parent, size_t startSize) {
  if (document == nullptr || parent == nullptr) {
    if (error.empty()) error = "the document has no root element";
    return false;
  }
  IncludeExpansion expansion(IncludeExpansion::Mode::Copy, limit, startSize);
  if (expansion.expand(document, parent)) return true;
  error = expansion.error();
  return false;
}
