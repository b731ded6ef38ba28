#pragma once
// IncludeExpansion: one level of include expansion of one document, the work
// behind zIncludeXML::expand and the xmlexpand tool.
//
// Each include element without content that names a readable XML file is
// replaced by that file's root element (the rules are in zIncludeXML.h).
// Within one expansion each distinct file (same device, inode, size and
// modification time) is parsed once, and every include of it gets a copy of
// that parse, which is what parsing it again would give. The entity
// declarations an included root uses are declared in the document too, so
// that its references keep their meaning. The expanded document's size is
// checked as it grows.

#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "zXMLParser.h"

class IncludeExpansion {
 public:
  enum class Mode {
    // Each include element is replaced by a copy of the root: the document is
    // complete and can be dumped, or expanded again.
    Copy,
    // Each include element is replaced by a mark that save() fills with the
    // root's text: no copies are made. Only where canMark() says so.
    Mark,
  };

  // sizeLimit: the largest expanded document in bytes, 0 for none;
  // startSize: the size of the document's text before expansion.
  IncludeExpansion(Mode mode, size_t sizeLimit, size_t startSize);
  ~IncludeExpansion();
  IncludeExpansion(const IncludeExpansion&) = delete;
  IncludeExpansion& operator=(const IncludeExpansion&) = delete;

  // Expands the include elements below parent, a node of parser's document,
  // depth first in document order. False when parser or parent is null, or
  // when the expansion had to stop (error() says why; the document is then
  // partly expanded).
  bool expand(zXMLParser* parser, xmlNodePtr parent);

  // Whether Mark mode writes parser's document exactly as Copy mode would:
  // it is written in UTF-8 and not as XHTML.
  static bool canMark(const zXMLParser& parser);

  // Serialises the expanded document (zXMLParser::save, unindented), the
  // marks filled in. False when serialising or write fails.
  bool save(const zXMLParser& parser, xmlOutputWriteCallback write, void* context) const;

  // How many include elements were replaced by a root.
  size_t replaced() const { return replacedCount; }
  // The expanded document's size as counted so far: the text before
  // expansion plus the serialised size of every root put in.
  size_t expandedSize() const { return size; }
  const std::string& error() const { return why; }
  // Whether the expansion stopped at the size limit.
  bool limitReached() const { return overLimit; }
  // An include element removed without a root put in its place: the file
  // it names (empty when it names none) and why (missing, not a regular
  // file, not well-formed).
  struct Removed {
    std::string file;
    std::string why;
  };
  // In document order.
  const std::vector<Removed>& removedIncludes() const { return removed; }

 private:
  struct FileKey {
    dev_t device;
    ino_t inode;
    off_t size;
    time_t seconds;
    long nanoseconds;
    bool operator<(const FileKey& other) const {
      return std::tie(device, inode, size, seconds, nanoseconds) <
             std::tie(other.device, other.inode, other.size, other.seconds, other.nanoseconds);
    }
  };
  struct Included;
  class Splicer;

  bool replaceInclude(zXMLParser* parser, xmlNodePtr include);
  // The file's parse, shared by every include of it; null with reason set
  // when there is no regular file to read.
  Included* load(const char* name, std::string& reason);
  bool fail(const std::string& reason);

  Mode mode;
  size_t limit;
  size_t size;
  size_t replacedCount = 0;
  bool overLimit = false;
  std::string why;
  std::vector<Removed> removed;
  std::map<FileKey, std::unique_ptr<Included>> files;
  std::vector<const Included*> marked;  // Mark mode: what each mark stands for
  std::string markPrefix;
};
