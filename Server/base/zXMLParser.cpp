#include "zXMLParser.h"

#include <fcntl.h>
#include <libxml/dict.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>

#include "xmlQuietErrors.h"

namespace {

// No XML_PARSE_NOENT (entities stay references), no DTDLOAD/DTDATTR/DTDVALID
// (no external subset), no HUGE (libxml2's limits stay on). Errors are
// returned as false, not printed.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Every external resource the parser might ask for is refused, whatever the
// options say: no file or URL named inside a document is ever opened.
xmlParserInputPtr refuseExternal(void*, const xmlChar*, const xmlChar*) {
  return nullptr;
}

bool nameMatches(const xmlNode* node, const char* name) {
  return name == nullptr || xmlStrEqual(node->name, BAD_CAST name);
}

bool isElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && nameMatches(node, name);
}

int appendToString(void* context, const char* buffer, int len) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(len));
  return len;
}

struct FreeContext {
  void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// Once the dictionary holds this many names a fresh context is started, so
// that a long-running thread does not keep every name it ever parsed.
constexpr size_t kMaxDictionarySize = 100000;

// One parser context per thread, reused: every document that a thread
// parses then interns its names in the same dictionary (each document holds
// a reference to it), so moving a subtree between them needs no copying of
// names, and a parse does not set up a context of its own.
xmlParserCtxtPtr threadContext() {
  thread_local std::unique_ptr<xmlParserCtxt, FreeContext> context;
  if (context != nullptr && context->dict != nullptr &&
      xmlDictSize(context->dict) > static_cast<int>(kMaxDictionarySize)) {
    context.reset();
  }
  if (context == nullptr) context.reset(xmlNewParserCtxt());
  return context.get();
}

struct FreeBuffer {
  void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};
using Buffer = std::unique_ptr<xmlBuffer, FreeBuffer>;

// True when the encoding turns every printable ASCII character, tab and line
// ends into the same bytes and reads them back: a parser then finds the XML
// declaration that names it.
bool writesAsciiAsAscii(const char* name) {
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name);
  if (handler == nullptr) return false;
  std::string ascii = "\t\n\r";
  for (char c = 0x20; c < 0x7f; ++c) ascii += c;
  Buffer in(xmlBufferCreate()), out(xmlBufferCreate()), back(xmlBufferCreate());
  bool same = in != nullptr && out != nullptr && back != nullptr &&
              xmlBufferAdd(in.get(), BAD_CAST ascii.data(), static_cast<int>(ascii.size())) == 0;
  // The first call lets an encoding write what it starts with (a byte order mark).
  same = same && xmlCharEncOutFunc(handler, out.get(), nullptr) >= 0 &&
         xmlCharEncOutFunc(handler, out.get(), in.get()) >= 0 &&
         ascii == std::string(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                              static_cast<size_t>(xmlBufferLength(out.get())));
  same = same && xmlCharEncInFunc(handler, back.get(), out.get()) >= 0 &&
         ascii == std::string(reinterpret_cast<const char*>(xmlBufferContent(back.get())),
                              static_cast<size_t>(xmlBufferLength(back.get())));
  xmlCharEncCloseFunc(handler);
  return same;
}

}  // namespace

zXMLParser::~zXMLParser() {
  final();
}

void zXMLParser::final() {
  if (doc != nullptr) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
}

bool zXMLParser::initFile(const std::string& xmlFile) {
  return initFile(xmlFile.c_str());
}

bool zXMLParser::initFile(const char* xmlFile) {
  final();
  if (xmlFile == nullptr || *xmlFile == '\0') return false;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(xmlFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && initFd(fd, xmlFile);
  close(fd);
  return ok;
}

bool zXMLParser::initFd(int fd, const char* name) {
  final();
  return fd >= 0 && parse(nullptr, 0, fd, name);
}

bool zXMLParser::initBytes(const char* bytes, size_t len) {
  final();
  if (bytes == nullptr || len > static_cast<size_t>(INT_MAX)) return false;
  return parse(bytes, static_cast<int>(len), -1, nullptr);
}

bool zXMLParser::initStr(const std::string& xmlStr) {
  final();
  // libxml2 would stop at a zero byte and drop the rest without a word.
  if (xmlStr.size() > static_cast<size_t>(INT_MAX) || xmlStr.find('\0') != std::string::npos) {
    return false;
  }
  return parse(xmlStr.data(), static_cast<int>(xmlStr.size()), -1, nullptr);
}

bool zXMLParser::initStr(const char* xmlStr) {
  final();
  if (xmlStr == nullptr) return false;
  const size_t len = std::strlen(xmlStr);
  if (len > static_cast<size_t>(INT_MAX)) return false;
  return parse(xmlStr, static_cast<int>(len), -1, nullptr);
}

bool zXMLParser::parse(const char* text, int len, int fd, const char* url) {
  xmlParserCtxtPtr ctxt = threadContext();
  if (ctxt == nullptr) return false;
  ctxt->sax->resolveEntity = refuseExternal;
  const QuietErrors quiet;
  doc = fd >= 0 ? xmlCtxtReadFd(ctxt, fd, url, nullptr, kParseOptions)
                : xmlCtxtReadMemory(ctxt, text, len, url, nullptr, kParseOptions);
  return doc != nullptr;
}

xmlNodePtr zXMLParser::getRootNode(const char* rootName) const {
  if (doc == nullptr) return nullptr;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  return root != nullptr && nameMatches(root, rootName) ? root : nullptr;
}

xmlNodePtr zXMLParser::getChildNode(const xmlNodePtr node, const char* childName) const {
  if (node == nullptr || node->type == XML_ENTITY_REF_NODE) return nullptr;
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (isElement(child, childName)) return child;
  }
  return nullptr;
}

xmlNodePtr zXMLParser::getNextNode(const xmlNodePtr node, const char* nextName) const {
  if (node == nullptr) return nullptr;
  for (xmlNodePtr next = node->next; next != nullptr; next = next->next) {
    if (isElement(next, nextName)) return next;
  }
  return nullptr;
}

unsigned int zXMLParser::getChildNodeNum(const xmlNodePtr node, const char* childName) const {
  if (node == nullptr || node->type == XML_ENTITY_REF_NODE) return 0;
  unsigned int count = 0;
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (childName != nullptr) {
      if (isElement(child, childName)) ++count;
      continue;
    }
    switch (child->type) {
      case XML_ELEMENT_NODE:
      case XML_ENTITY_REF_NODE:
        ++count;
        break;
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (!xmlIsBlankNode(child)) ++count;
        break;
      default:
        break;
    }
  }
  return count;
}

bool zXMLParser::getNodePropStr(const xmlNodePtr node, const char* propName, void* prop,
                                int propSize) const {
  if (node == nullptr || node->type != XML_ELEMENT_NODE || propName == nullptr || prop == nullptr ||
      propSize <= 0) {
    return false;
  }
  for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
    if (attr->ns != nullptr || !xmlStrEqual(attr->name, BAD_CAST propName)) continue;
    // Measure first so that nothing is copied unless it all fits.
    size_t len = 0;
    for (xmlNodePtr part = attr->children; part != nullptr; part = part->next) {
      if (part->type != XML_TEXT_NODE) return false;
      len += static_cast<size_t>(xmlStrlen(part->content));
    }
    if (len >= static_cast<size_t>(propSize)) return false;
    char* out = static_cast<char*>(prop);
    for (xmlNodePtr part = attr->children; part != nullptr; part = part->next) {
      const size_t n = static_cast<size_t>(xmlStrlen(part->content));
      std::memcpy(out, part->content, n);
      out += n;
    }
    *out = '\0';
    return true;
  }
  return false;
}

std::string& zXMLParser::dump(std::string& s, bool format) const {
  if (doc == nullptr) {
    s.clear();
    return s;
  }
  // Serialised once; the string's geometric growth costs far less than a
  // second pass to measure the text first.
  std::string text;
  if (save(appendToString, &text, format)) s.swap(text);
  return s;
}

std::string zXMLParser::outputEncoding() const {
  if (doc == nullptr || doc->encoding == nullptr) return "UTF-8";
  const char* declared = reinterpret_cast<const char*>(doc->encoding);
  return writesAsciiAsAscii(declared) ? declared : "UTF-8";
}

bool zXMLParser::save(xmlOutputWriteCallback write, void* context, bool format) const {
  if (doc == nullptr) return false;
  // An explicit encoding, also for UTF-8: without one libxml2 would turn
  // every non-ASCII character into a character reference.
  const std::string encoding = outputEncoding();
  xmlSaveCtxtPtr ctxt =
      xmlSaveToIO(write, nullptr, context, encoding.c_str(), format ? XML_SAVE_FORMAT : 0);
  if (ctxt == nullptr) return false;
  const bool saved = xmlSaveDoc(ctxt, doc) >= 0;
  const bool flushed = xmlSaveClose(ctxt) >= 0;
  return saved && flushed;
}
