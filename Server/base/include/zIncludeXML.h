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
// Each distinct file is parsed once per call; every include of it gets a
// copy of its root element. The entity declarations that an included root
// uses come along into the document's internal subset; a name declared
// differently there (or by another included file) stops the expansion.
//
// The expanded document may not grow beyond sizeLimit() bytes (counted as
// the text before expansion plus the serialised size of each root put in);
// an expansion that would is stopped and xmlStr is left unchanged.
//
// The result is written in the document's declared encoding when that
// encoding keeps ASCII as it is (UTF-8, ISO-8859-1, GBK, ...), so that a
// parser can read it back; otherwise (UTF-16, UTF-7, ...) in UTF-8.
//
// Not reentrant: the parsers are shared static objects. Call from one thread
// at a time.

#include <libxml/tree.h>

#include <cstddef>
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

  // The largest expanded document, in bytes; 0 means no limit.
  static constexpr size_t kDefaultSizeLimit = size_t{128} * 1024 * 1024;
  static void setSizeLimit(size_t bytes) { limit = bytes; }
  static size_t sizeLimit() { return limit; }

  // Why the last call of expand left xmlStr unchanged; empty after success.
  static const std::string& lastError() { return error; }

 private:
  // Expands the include elements below parent, depth first, in document
  // order; startSize is the size of the document's text. False when document
  // or parent is null or the expansion had to stop.
  static bool expand(zXMLParser* document, xmlNodePtr parent, size_t startSize);

  static zXMLParser parser;  // the document being expanded
  static size_t limit;
  static std::string error;
};
