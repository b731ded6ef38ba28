// The documents the zIncludeXML tests expand, as tables of cases: the
// files a case writes ("@/" stands for its folder), its main document and
// what one call gives. The xmlexpand test runs them at several levels too.
#pragma once

#include <ostream>
#include <utility>
#include <vector>

namespace testsupport {

struct IncludeCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;
  const char* main;
  const char* expected;  // the result without its XML declaration
};

struct EntityCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;
  const char* main;
  const char* expected;  // the result without its XML declaration; empty: refused
  const char* reason;    // what lastError() names when refused
};

// Test listings show the case's name rather than its bytes.
inline void PrintTo(const IncludeCase& c, std::ostream* out) {
  *out << c.name;
}
inline void PrintTo(const EntityCase& c, std::ostream* out) {
  *out << c.name;
}

// Which elements are replaced, by what, and what is left alone.
extern const std::vector<IncludeCase> kIncludeCases;
// The entity declarations that come along with an included root, and the
// clashes that stop an expansion.
extern const std::vector<EntityCase> kEntityCases;
// A file with an entity declaration and a reference to it.
extern const char* const kEnt;

}  // namespace testsupport
