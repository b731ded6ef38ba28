#include "includeExpansion.h"

#include <fcntl.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "xmlEntityCarry.h"
#include "xmlParseError.h"
#include "xmlQuietErrors.h"

namespace {

constexpr int kFileNameSize = 1024;

// A mark is a text node written without escaping: \x01, a prefix chosen at
// random for each expansion, the number of the mark, \x02. An XML 1.0
// document cannot hold \x01, and the random prefix keeps any other text from
// passing for a mark.
constexpr char kMarkStart = '\x01';
constexpr char kMarkEnd = '\x02';
constexpr size_t kMaxMarkSize = 64;

bool isIncludeElement(const xmlNode* node) {
  return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST "include");
}

int appendToString(void* context, const char* buffer, int len) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(len));
  return len;
}

int countBytes(void* context, const char*, int len) {
  *static_cast<size_t*>(context) += static_cast<size_t>(len);
  return len;
}

// Serialises node alone as it is written inside a document in UTF-8.
bool saveNode(xmlNodePtr node, xmlOutputWriteCallback write, void* context) {
  xmlSaveCtxtPtr ctxt = xmlSaveToIO(write, nullptr, context, "UTF-8", 0);
  if (ctxt == nullptr) return false;
  const bool saved = xmlSaveTree(ctxt, node) >= 0;
  const bool closed = xmlSaveClose(ctxt) >= 0;
  return saved && closed;
}

}  // namespace

struct IncludeExpansion::Included {
  zXMLParser parser;  // the file's document; empty when it cannot be parsed
  xmlNodePtr root = nullptr;
  std::string problem;                 // why its root cannot be put in, or empty
  std::string unparsed;                // why it has no root, when it has none
  std::vector<xmlEntityPtr> entities;  // those its root refers to
  bool declared = false;               // ... and already declared in the document
  size_t size = 0;                     // the root's serialised size
  std::string text;                    // Mark mode: the root serialised
};

// Passes the serialised document on to write, each mark replaced by the text
// of the root it stands for.
class IncludeExpansion::Splicer {
 public:
  Splicer(const IncludeExpansion& expansionIn, xmlOutputWriteCallback writeIn, void* contextIn)
      : expansion(expansionIn), write(writeIn), context(contextIn) {}

  static int callback(void* self, const char* buffer, int len) {
    return static_cast<Splicer*>(self)->take(buffer, static_cast<size_t>(len)) ? len : -1;
  }

  // Text held back as a possible mark at the end.
  bool finish() {
    const bool ok = pass(pending.data(), pending.size());
    pending.clear();
    return ok;
  }

 private:
  bool take(const char* p, size_t len) {
    const char* end = p + len;
    while (p < end) {
      if (pending.empty()) {
        const char* start = static_cast<const char*>(std::memchr(p, kMarkStart, end - p));
        if (start == nullptr) return pass(p, end - p);
        if (!pass(p, start - p)) return false;
        pending.assign(1, kMarkStart);
        p = start + 1;
        continue;
      }
      const char* stop = static_cast<const char*>(std::memchr(p, kMarkEnd, end - p));
      const size_t taken = stop != nullptr ? stop - p + 1 : end - p;
      pending.append(p, taken);
      p += taken;
      if (stop != nullptr || pending.size() > kMaxMarkSize) {
        if (!resolve()) return false;
      }
    }
    return true;
  }

  bool resolve() {
    const std::string& prefix = expansion.markPrefix;
    const Included* file = nullptr;
    if (pending.size() >= prefix.size() + 2 && pending.compare(0, prefix.size(), prefix) == 0 &&
        pending.back() == kMarkEnd) {
      const std::string digits = pending.substr(prefix.size(), pending.size() - prefix.size() - 1);
      char* rest = nullptr;
      const unsigned long index = std::strtoul(digits.c_str(), &rest, 10);
      if (*rest == '\0' && index < expansion.marked.size()) file = expansion.marked[index];
    }
    const bool ok = file != nullptr ? pass(file->text.data(), file->text.size())
                                    : pass(pending.data(), pending.size());
    pending.clear();
    return ok;
  }

  bool pass(const char* p, size_t len) {
    return len == 0 || write(context, p, static_cast<int>(len)) == static_cast<int>(len);
  }

  const IncludeExpansion& expansion;
  xmlOutputWriteCallback write;
  void* context;
  std::string pending;
};

IncludeExpansion::IncludeExpansion(Mode modeIn, size_t sizeLimit, size_t startSize)
    : mode(modeIn), limit(sizeLimit), size(startSize) {
  if (mode == Mode::Mark) {
    std::random_device random;
    markPrefix.assign(1, kMarkStart);
    markPrefix.append(std::to_string(random())).append(std::to_string(random())).append(":");
  }
}

IncludeExpansion::~IncludeExpansion() = default;

bool IncludeExpansion::fail(const std::string& reason) {
  why = reason;
  return false;
}

bool IncludeExpansion::canMark(const zXMLParser& parser) {
  xmlDocPtr doc = parser.document();
  if (doc == nullptr || doc->type != XML_DOCUMENT_NODE) return false;
  if (xmlStrcasecmp(BAD_CAST parser.outputEncoding().c_str(), BAD_CAST "UTF-8") != 0) return false;
  xmlDtdPtr dtd = xmlGetIntSubset(doc);
  return dtd == nullptr || xmlIsXHTML(dtd->SystemID, dtd->ExternalID) != 1;
}

bool IncludeExpansion::expand(zXMLParser* parser, xmlNodePtr parent) {
  if (parser == nullptr || parent == nullptr) return false;
  xmlNodePtr child = parser->getChildNode(parent, nullptr);
  while (child != nullptr) {
    // Taken first: child may be freed below, and the scan goes on behind
    // whatever is put in its place.
    xmlNodePtr next = parser->getNextNode(child, nullptr);
    if (parser->getChildNodeNum(child, nullptr) != 0) {
      if (!expand(parser, child)) return false;
    } else if (isIncludeElement(child)) {
      if (!replaceInclude(parser, child)) return false;
    }
    child = next;
  }
  return true;
}

// Kept out of the recursive function so that its buffer is not on the stack
// once per nesting level.
[[gnu::noinline]] bool IncludeExpansion::replaceInclude(zXMLParser* parser, xmlNodePtr include) {
  char filename[kFileNameSize];
  xmlNodePtr replacement = nullptr;
  if (!parser->getNodePropStr(include, "filename", filename, kFileNameSize)) {
    removed.push_back({"", "no usable filename attribute"});
  } else {
    std::string missing;
    Included* file = load(filename, missing);
    if (file == nullptr) {
      removed.push_back({filename, missing});
    } else if (file->root == nullptr) {
      removed.push_back({filename, file->unparsed});
    } else {
      if (!file->problem.empty()) return fail(std::string(filename) + ": " + file->problem);
      size += file->size;
      if (limit != 0 && size > limit) {
        overLimit = true;
        return fail("the expanded document would be larger than the limit of " +
                    std::to_string(limit) + " bytes");
      }
      if (!file->declared) {
        std::string reason;
        for (const xmlEntity* entity : file->entities) {
          if (!declareEntity(include->doc, entity, reason)) {
            return fail(std::string(filename) + ": " + reason);
          }
        }
        file->declared = true;
      }
      if (mode == Mode::Copy) {
        const QuietErrors quiet;
        replacement = xmlDocCopyNode(file->root, include->doc, 1);
      } else {
        const std::string mark = markPrefix + std::to_string(marked.size()) + kMarkEnd;
        replacement = xmlNewDocText(include->doc, BAD_CAST mark.c_str());
        if (replacement != nullptr) replacement->name = xmlStringTextNoenc;
        marked.push_back(file);
      }
      if (replacement == nullptr) return fail("out of memory");
      ++replacedCount;
    }
  }
  // Linked as a sibling without merging: xmlAddNextSibling would fold a mark
  // into a neighbouring text node.
  if (replacement != nullptr) {
    xmlReplaceNode(include, replacement);
  } else {
    xmlUnlinkNode(include);
  }
  xmlFreeNode(include);
  return true;
}

IncludeExpansion::Included* IncludeExpansion::load(const char* name, std::string& reason) {
  // A file seen before is known by its identity without being opened; a
  // FIFO or device is never opened.
  struct stat st {};
  if (*name == '\0') {
    reason = "an empty file name";
    return nullptr;
  }
  if (::stat(name, &st) != 0) {
    const int error = errno;
    reason = std::string("cannot open: ") + std::strerror(error);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    return nullptr;
  }
  auto keyOf = [](const struct stat& s) {
    return FileKey{s.st_dev, s.st_ino, s.st_size, s.st_mtim.tv_sec, s.st_mtim.tv_nsec};
  };
  if (auto found = files.find(keyOf(st)); found != files.end()) return found->second.get();

  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    reason = std::string("cannot open: ") + std::strerror(error);
    return nullptr;
  }
  // The key of what is parsed is taken from the open file itself.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    reason = "not a regular file";
    return nullptr;
  }
  const FileKey key = keyOf(st);
  if (auto found = files.find(key); found != files.end()) {
    close(fd);
    return found->second.get();
  }
  auto file = std::make_unique<Included>();
  xmlResetLastError();
  if (file->parser.initFd(fd, name)) file->root = file->parser.getRootNode(nullptr);
  close(fd);
  if (file->root == nullptr) file->unparsed = lastParseError();
  if (file->root != nullptr) {
    collectUsedEntities(file->root, file->entities, file->problem);
    const bool saved = mode == Mode::Copy ? saveNode(file->root, countBytes, &file->size)
                                          : saveNode(file->root, appendToString, &file->text);
    if (mode == Mode::Mark) file->size = file->text.size();
    if (!saved && file->problem.empty()) file->problem = "cannot serialise its root element";
  }
  Included* result = file.get();
  files.emplace(key, std::move(file));
  return result;
}

bool IncludeExpansion::save(const zXMLParser& parser, xmlOutputWriteCallback write,
                            void* context) const {
  if (mode == Mode::Copy) return parser.save(write, context, false);
  Splicer splicer(*this, write, context);
  return parser.save(Splicer::callback, &splicer, false) && splicer.finish();
}
