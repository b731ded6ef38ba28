// The kinds of field a record holds, each described once: its width, its
// bits, its name, how its text is parsed and printed, and whether a text
// follows its rule. Every layer asks here instead of testing the kind; a
// switch over FieldKind lists every kind, so a new one fails the build
// wherever it is not yet handled.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "field_codec.h"

namespace tbl {

enum class FieldKind {
  Int32,  // 4 bytes, little-endian signed
  Int64,  // 8 bytes, little-endian signed
  Text,   // fixed width, zero-terminated code page 936 bytes
};

struct FieldKindInfo {
  std::string_view name;  // "int32", "int64", "text"
  int width = 0;          // bytes; 0 for a text, whose row gives its width
  int bits = 0;           // of an integer; 0 for a text

  bool integer() const { return bits != 0; }
};

// Inline, as the loads below: checks ask it once per field of every record.
inline const FieldKindInfo& kindInfo(FieldKind kind) {
  static constexpr FieldKindInfo kInt32{"int32", 4, 32};
  static constexpr FieldKindInfo kInt64{"int64", 8, 64};
  static constexpr FieldKindInfo kText{"text", 0, 0};
  switch (kind) {
    case FieldKind::Int32:
      return kInt32;
    case FieldKind::Int64:
      return kInt64;
    case FieldKind::Text:
      return kText;
  }
  return kText;  // not reached: every kind is listed above
}

inline bool isInteger(FieldKind kind) {
  return kindInfo(kind).integer();
}

// An integer field's value from its little-endian bytes, and back; the kind
// must be an integer's.
inline std::int64_t loadInteger(FieldKind kind, const std::uint8_t* p) {
  switch (kind) {
    case FieldKind::Int32:
      return loadInt32(p);
    case FieldKind::Int64:
      return loadInt64(p);
    case FieldKind::Text:
      break;
  }
  return 0;
}

inline void storeInteger(FieldKind kind, std::uint8_t* p, std::int64_t value) {
  switch (kind) {
    case FieldKind::Int32:
      storeInt32(p, static_cast<std::int32_t>(value));
      break;
    case FieldKind::Int64:
      storeInt64(p, value);
      break;
    case FieldKind::Text:
      break;
  }
}

// The integer rule (see field_codec.h) at the kind's bits: the value, or
// nullopt when the text breaks it. Never a value for a text. Inline: import
// parses every integer of millions of records.
inline std::optional<std::int64_t> parseInteger(FieldKind kind, std::string_view text) {
  switch (kind) {
    case FieldKind::Int32:
      return tryParseInt32(text);
    case FieldKind::Int64:
      return tryParseInt64(text);
    case FieldKind::Text:
      break;
  }
  return std::nullopt;
}

// Whether a box's text follows its kind's rule: an integer that breaks the
// rule stores the field's default instead. A text always follows (what it
// may hold is checked when it is stored).
bool followsRule(FieldKind kind, std::string_view text);
// An integer as its box shows it: signed decimal. A value that fits 32 bits
// is converted as one, which is quicker: exports print millions.
inline std::string printInteger(std::int64_t value) {
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return std::to_string(static_cast<std::int32_t>(value));
  }
  return std::to_string(value);
}

}  // namespace tbl
