#pragma once
// Keeps libxml2 from printing on stderr while an object of this class lives.
// Parsing with XML_PARSE_NOERROR still prints some errors (an xml:id defined
// twice once the document has a DTD), and so does copying such a node; the
// last error is recorded all the same.

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

class QuietErrors {
 public:
  QuietErrors()
      : generic(xmlGenericError),
        genericContext(xmlGenericErrorContext),
        structured(xmlStructuredError),
        structuredContext(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignore);
    xmlSetStructuredErrorFunc(nullptr, ignoreStructured);
  }
  ~QuietErrors() {
    xmlSetGenericErrorFunc(genericContext, generic);
    xmlSetStructuredErrorFunc(structuredContext, structured);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  static void ignore(void*, const char*, ...) {}
  static void ignoreStructured(void*, xmlErrorPtr) {}

  xmlGenericErrorFunc generic;
  void* genericContext;
  xmlStructuredErrorFunc structured;
  void* structuredContext;
};
