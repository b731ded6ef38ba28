#pragma once
// zXMLParser: a small wrapper that holds one libxml2 document.
//
// Parsing is safe for files from untrusted hands: no network access, no
// external DTD and no external entity is ever loaded, entities are not
// substituted, and libxml2's default limits (nesting depth, text size)
// refuse huge or deeply nested input.
//
// Node access walks elements only: getChildNode and getNextNode skip text,
// comments, processing instructions and entity references.
//
// The documents that one thread parses share one name dictionary, so a
// subtree can move between them without copying its names.
//
// Not thread-safe: one object is used from one thread at a time.

#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <string>

class zXMLParser {
 public:
  zXMLParser() = default;
  ~zXMLParser();
  zXMLParser(const zXMLParser&) = delete;
  zXMLParser& operator=(const zXMLParser&) = delete;

  // Loads a file, releasing the document held before. A relative name is
  // resolved against the current directory (never against a document's
  // base URI). Only a regular file is read: a directory, a FIFO or a
  // device is refused without being read, so the call never blocks.
  bool initFile(const std::string& xmlFile);
  bool initFile(const char* xmlFile);
  // Parses what can be read from fd, an open regular file; name is only
  // recorded as the document's URL. fd stays open.
  bool initFd(int fd, const char* name);

  // Parses XML text, releasing the document held before. The const char*
  // overload reads up to the first zero byte; the std::string overload
  // refuses text that holds one.
  bool initStr(const std::string& xmlStr);
  bool initStr(const char* xmlStr);
  // Parses len bytes, zero bytes included (UTF-16 text holds them).
  bool initBytes(const char* bytes, size_t len);

  // Releases the document; the parser is empty afterwards.
  void final();

  // In every lookup a null name means any name.
  // The root element, or null when there is none (or its name differs).
  xmlNodePtr getRootNode(const char* rootName) const;
  // The first child element of node, or null.
  xmlNodePtr getChildNode(const xmlNodePtr node, const char* childName) const;
  // The next sibling element of node, or null at the end.
  xmlNodePtr getNextNode(const xmlNodePtr node, const char* nextName) const;
  // With a null name: the number of child elements plus child text that is
  // not blank (text, CDATA, entity references). Blank text, comments and
  // processing instructions do not count, so <a> </a> has none while
  // <a>conf.d</a> has one. With a name: the number of child elements of
  // that name.
  unsigned int getChildNodeNum(const xmlNodePtr node, const char* childName) const;

  // Copies the value of node's attribute propName (one without a namespace)
  // into prop as a zero-terminated string. False when the attribute is
  // missing, when its value plus the terminator does not fit in propSize
  // bytes (it is never cut short), or when the value holds an entity
  // reference, which is not substituted. prop is left untouched on false.
  bool getNodePropStr(const xmlNodePtr node, const char* propName, void* prop, int propSize) const;

  // Replaces s with the whole document as XML text, with an XML declaration,
  // in outputEncoding(); format indents the elements. s is cleared when
  // there is no document and left as it was if serialising fails.
  std::string& dump(std::string& s, bool format = false) const;

  // Serialises the document as dump does, handing the text to write in
  // pieces. False when there is no document or serialising or writing fails.
  bool save(xmlOutputWriteCallback write, void* context, bool format) const;

  // The encoding the document is written in: the one it declares when that
  // encoding writes ASCII as ASCII and reads it back the same, so that any
  // XML parser can find the declaration; UTF-8 otherwise (UTF-16, UTF-7,
  // EBCDIC, no declaration, or one this machine cannot convert).
  std::string outputEncoding() const;

  // The libxml2 document held, or null.
  xmlDocPtr document() const { return doc; }

 private:
  bool parse(const char* text, int len, int fd, const char* url);

  xmlDocPtr doc = nullptr;
};
