#pragma once
// libxml2's last error as a reason for a user: one line, with its line
// number. A limit that libxml2's safe parsing keeps is named as such, not
// by the option that would lift it.

#include <string>

// "not well-formed XML (line 3): ..." or, for libxml2's nesting limit,
// "elements nested deeper than libxml2's limit (...)".
std::string lastParseError();

// Whether reason (from lastParseError) is libxml2's nesting limit.
bool isDepthLimit(const std::string& reason);
