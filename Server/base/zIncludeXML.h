#pragma once
// zIncludeXML: assembles one XML document out of several files.
//
// An element <include filename="NAME"/> stands for the root element of the
// XML file NAME. Expansion puts that root element where the include element
// stood and removes the include element. Details:
// - "include" is matched case-sensitively against the element's local name;
//   only elements count (a processing instruction or entity reference named
//   include is left alone).
// - An element with content (child elements or text that is not blank) is
//   never an include element: <include ignore_missing="yes">conf.d</include>
//   keeps its content and stays. An include holding only blanks is one.
// - NAME is a plain path; a relative one is resolved against the current
//   directory. It must fit, with its terminating zero, in 1024 bytes.
// - An include element without "filename", or naming a file that cannot be
//   read or parsed, vanishes without replacement.
// - One level per call: include elements inside an included file stay as
//   they are; calling expand again on the result resolves the next level.
// - Only the included root element is taken, not the comments or processing
//   instructions around it. The document's own root is never replaced.
//
// The included root element moves into the main document; before it is
// linked, everything in it that pointed into the included document (names
// in that document's dictionary, the xml namespace of xml:lang, entity
// declarations) is made the main document's, so it stays valid once the
// included document has been released.
//
// Not reentrant: the parsers are shared static objects. Call from one thread
// at a time.

#include <libxml/tree.h>

#include <string>

#include "zXMLParser.h"

class zIncludeXML {
 public:
  zIncludeXML() = delete;

  // Reads the file xmlFileName, expands it and writes the resulting document
  // into xmlStr. If the file cannot be read or parsed, or has no root
  // element, xmlStr is left unchanged. Returns xmlStr.
  static std::string& expand(const std::string& xmlFileName, std::string& xmlStr);

  // Expands the XML text in xmlStr in place (up to its first zero byte).
  // Text that is not well-formed is left unchanged. Returns xmlStr.
  static std::string& expand(std::string& xmlStr);

 private:
  // Expands the include elements below parent, depth first, in document
  // order. False when parser or parent is null.
  static bool expand(zXMLParser* parser, xmlNodePtr parent);
  // Replaces one include element (which has no content) by the root of the
  // file it names, or just removes it.
  static void replaceInclude(zXMLParser* parser, xmlNodePtr include);

  static zXMLParser parser;       // the document being expanded
  static zXMLParser childparser;  // one included file, until its root has moved
};
