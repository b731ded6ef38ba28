// Findings written as one JSON document while they are found, so that a
// report of a million findings holds none of them in memory. The bytes are
// those nlohmann::json's dump(2) gives for the whole document (texts in
// UTF-8 as they stand, bytes that are not UTF-8 replaced by U+FFFD).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tbl::cli {

// A JSON text: the quoted, escaped string.
void appendJsonString(std::string& out, std::string_view text);

// The fields of one object, in the order they are added.
class JsonFields {
 public:
  // indent: the spaces before each field.
  explicit JsonFields(int indent) : indent_(static_cast<std::size_t>(indent)) {}

  JsonFields& text(std::string_view name, std::string_view value);
  JsonFields& number(std::string_view name, std::int64_t value);
  JsonFields& null(std::string_view name);
  // null when there is no value.
  template <class T>
  JsonFields& numberOrNull(std::string_view name, const std::optional<T>& value) {
    return value ? number(name, static_cast<std::int64_t>(*value)) : null(name);
  }
  JsonFields& textOrNull(std::string_view name, const std::optional<std::string_view>& value) {
    return value ? text(name, *value) : null(name);
  }

  // The fields, one a line, without the braces.
  const std::string& lines() const { return lines_; }

 private:
  std::string& field(std::string_view name);

  std::size_t indent_;
  std::string lines_;
};

// {"<head fields>", "findings": [ {...}, ... ]} as dump(2) lays it out.
class JsonFindings {
 public:
  JsonFindings(std::ostream& out, const JsonFields& head);
  void add(const JsonFields& finding);
  // Closes the list and the document.
  void finish();

 private:
  std::ostream& out_;
  std::string buffer_;
  bool any_ = false;
};

}  // namespace tbl::cli
