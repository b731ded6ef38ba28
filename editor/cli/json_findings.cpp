/*
 * Builds JSON text piece by piece. JsonFields gathers one object's fields as indented lines;
 * JsonFindings adds the braces, commas and brackets and sends each finding to the stream at once.
 * The constructor writes the opening, add may follow any number of times, and finish must come
 * last or the document stays unclosed. The fixed layout calls for a head indented by 2 and
 * findings by 6.
 */
#include "json_findings.h"

#include <nlohmann/json.hpp>

#include "hex_digits.h"
#include "utf8.h"

namespace tbl::cli {

void appendJsonString(std::string& out, std::string_view text) {
  // out may already hold other fields, so the fallback below cuts back to this mark and no
  // further; dump then writes its own quotes.
  const std::size_t start = out.size();
  out += '"';
  // Runs of characters that stand as they are go in whole.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      char32_t cp = 0;
      const std::size_t n = utf8::read(text, i, cp);
      if (n == 0) {
        // Rare: not UTF-8. nlohmann's own replacement, for the same bytes.
        out.resize(start);
        out += nlohmann::json(std::string(text))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
      }
      // The loop's own step adds the last byte: a 3-byte character moves i by 2 here and by 1
      // there.
      i += n - 1;
      continue;
    }
    if (b >= 0x20 && b != '"' && b != '\\') continue;
    // For a"b the run a is copied first, then the escaped quote, and the next run starts at b.
    out.append(text, run, i - run);
    run = i + 1;
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        // The bit turns 'F' (0x46) into 'f' (0x66) and is already set in the digits 0x30 to 0x39.
        out += static_cast<char>(hex::digit(b >> 4) | 0x20);  // lower case, as nlohmann
        out += static_cast<char>(hex::digit(b) | 0x20);
    }
  }
  out.append(text, run);
  out += '"';
}

std::string& JsonFields::field(std::string_view name) {
  if (!lines_.empty()) lines_ += ",\n";
  // Names are this program's own, plain ASCII.
  lines_.append(indent_, ' ');
  lines_ += '"';
  lines_ += name;
  lines_ += "\": ";
  return lines_;
}

JsonFields& JsonFields::text(std::string_view name, std::string_view value) {
  appendJsonString(field(name), value);
  return *this;
}

JsonFields& JsonFields::number(std::string_view name, std::int64_t value) {
  field(name) += std::to_string(value);
  return *this;
}

JsonFields& JsonFields::null(std::string_view name) {
  field(name) += "null";
  return *this;
}

JsonFindings::JsonFindings(std::ostream& out, const JsonFields& head) : out_(out) {
  out_ << "{\n" << head.lines() << (head.lines().empty() ? "" : ",\n") << "  \"findings\": [";
}

void JsonFindings::add(const JsonFields& finding) {
  buffer_.assign(any_ ? ",\n    {\n" : "\n    {\n");
  buffer_ += finding.lines();
  buffer_ += "\n    }";
  out_ << buffer_;
  any_ = true;
}

void JsonFindings::finish() {
  // With no findings the bracket closes on the line that opened it, giving an empty [].
  out_ << (any_ ? "\n  ]\n}\n" : "]\n}\n");
}

}  // namespace tbl::cli
