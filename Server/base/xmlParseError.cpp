/*
 * Turns the error libxml2 recorded last into a readable reason, and recognises the nesting limit
 * by the prefix such a reason starts with. Another libxml2 call may replace that error, so
 * lastParseError belongs directly after the failed parse.
 */
#include "xmlParseError.h"

#include <libxml/xmlerror.h>

namespace {

constexpr const char* kDepthLimit = "elements nested deeper than libxml2's limit";

void trimEnd(std::string& text, const char* drop) {
  // drop is a set of characters, not a suffix: " ," removes blanks and commas in whatever order
  // they end the text.
  while (!text.empty() && std::string(drop).find(text.back()) != std::string::npos) {
    text.pop_back();
  }
}

}  // namespace

std::string lastParseError() {
  const xmlError* error = xmlGetLastError();
  if (error == nullptr || error->message == nullptr) return "not well-formed XML";
  std::string message = error->message;
  trimEnd(message, "\n ");
  const std::string huge = "use XML_PARSE_HUGE option";
  if (const size_t at = message.find(huge); at != std::string::npos) {
    message.erase(at);
    trimEnd(message, " ,");
    if (message.starts_with("Excessive depth"))
      return std::string(kDepthLimit) + " (" + message + ")";
    return message + " (a limit libxml2 keeps when it parses safely)";
  }
  return "not well-formed XML (line " + std::to_string(error->line) + "): " + message;
}

bool isDepthLimit(const std::string& reason) {
  return reason.starts_with(kDepthLimit);
}
