// Hexadecimal digits, read in either case and written in upper case.
#pragma once

namespace tbl::hex {

// The value of one hexadecimal digit, or -1 when c is none.
constexpr int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digit for a value from 0 to 15.
constexpr char digit(unsigned value) {
  return "0123456789ABCDEF"[value & 0xF];
}

}  // namespace tbl::hex
