#include "catalogue.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "builtin_layouts.h"
#include "input_file.h"
#include "table_file.h"
#include "table_format.h"

namespace tbl {
namespace {

// Changes only A to Z, so 'S' gives 's', while digits, dots and bytes above the ASCII range stay
// as they are. Unlike std::tolower it doesn't depend on the locale and accepts negative char
// values.
char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Names of different length are unequal, so a prefix doesn't match; "SKILLBASE.TBL" equals
  // "SkillBase.tbl".
  return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool fits(std::optional<std::int64_t> length, const TableLayout& layout) {
  return !length || *length <= format::kHeaderSize ||
         format::recordSizeFits(*length, layout.recordSize);
}

// The shipped layouts, and each folder's own as read; the tables offered
// are the shipped ones with the folder in use's (the one whose table was
// opened last: a program works in one folder at a time). A shipped layout
// is read when it is first asked for, so a command on one table reads
// one layout text, not all of them.
class Catalogue {
 public:
  Catalogue() {
    for (const BuiltinLayoutText& builtin : builtinLayoutTexts()) {
      shipped.push_back({builtin.name, builtin.text, nullptr});
    }
  }

  struct Folder {
    std::vector<std::unique_ptr<LoadedLayout>> layouts;
    std::vector<LayoutFault> faults;
    std::string stamp;  // what its layout files were when read (folderStamp)
  };
  struct Shipped {
    std::string_view name;  // its table's file name is NAME.tbl
    std::string_view text;
    std::unique_ptr<LoadedLayout> loaded;  // once read
  };

  std::mutex mutex;
  std::vector<Shipped> shipped;
  std::map<std::string, Folder> folders;  // by the folder's full path
  const Folder* current = nullptr;        // the folder in use
  // Layouts a folder held before its files changed: a window open on one
  // keeps it, so none is ever freed.
  std::vector<std::unique_ptr<LoadedLayout>> retired;

  const LoadedLayout* read(Shipped& one) {
    if (!one.loaded) {
      const std::string name(one.name);
      LayoutRead layout = readLayout(one.text, "built-in " + name + ".toml", "built-in", name);
      if (auto* fault = std::get_if<LayoutFault>(&layout)) {
        // The shipped layouts are checked by the tests; one that breaks a
        // rule is a fault of the build.
        throw std::logic_error(fault->describe());
      }
      one.loaded = std::move(std::get<std::unique_ptr<LoadedLayout>>(layout));
    }
    return one.loaded.get();
  }

  // The layouts in use, the folder's own first, then the shipped ones: all
  // of them, or those of one table file, or those of one name.
  struct Only {
    std::string_view fileName;
    std::string_view name;
  };
  std::vector<const LoadedLayout*> inUse(Only only = {}) {
    auto wanted = [&](std::string_view fileName, std::string_view name) {
      return (only.fileName.empty() || equalsIgnoringAsciiCase(fileName, only.fileName)) &&
             (only.name.empty() || equalsIgnoringAsciiCase(name, only.name));
    };
    std::vector<const LoadedLayout*> all;
    if (current) {
      for (const auto& loaded : current->layouts) {
        if (wanted(loaded->layout().fileName, loaded->name())) all.push_back(loaded.get());
      }
    }
    for (Shipped& one : shipped) {
      if (wanted(std::string(one.name) + ".tbl", one.name)) all.push_back(read(one));
    }
    return all;
  }

  bool isShipped(const LoadedLayout* layout) const {
    return std::ranges::any_of(shipped, [&](const Shipped& s) { return s.loaded.get() == layout; });
  }

  // The tables offered: a folder's layout of a shipped table stands for it
  // (the first of the folder's with that file name).
  const std::vector<const TableLayout*>& offered() {
    if (!tablesFresh_) {
      tables_.clear();
      for (const LoadedLayout* loaded : inUse()) {
        const TableLayout* layout = &loaded->layout();
        const bool known = std::ranges::any_of(tables_, [&](const TableLayout* t) {
          return equalsIgnoringAsciiCase(t->fileName, layout->fileName);
        });
        if (known) continue;
        auto at = std::ranges::find_if(
            tables_, [&](const TableLayout* t) { return layout->fileName < t->fileName; });
        tables_.insert(at, layout);
      }
      tablesFresh_ = true;
    }
    return tables_;
  }
  void use(const Folder* folder) {
    if (current == folder) return;
    current = folder;
    tablesFresh_ = false;
  }
  // The folder's layouts as read again, the earlier ones kept.
  void replace(Folder& folder, Folder fresh) {
    for (auto& layout : folder.layouts) retired.push_back(std::move(layout));
    folder = std::move(fresh);
    if (current == &folder) tablesFresh_ = false;
  }

 private:
  std::vector<const TableLayout*> tables_;  // one per file name, in name order
  bool tablesFresh_ = false;
};

Catalogue& theCatalogue() {
  static Catalogue catalogue;
  return catalogue;
}

// A file name the system gave, as UTF-8 text.
std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The layout files a folder lists, in name order; ec says when it cannot
// be listed.
std::vector<std::filesystem::path> layoutFilesIn(const std::filesystem::path& dir,
                                                 std::error_code& ec) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".toml") files.push_back(it->path());
  }
  std::ranges::sort(files);
  return files;
}

// What a folder's layout files are now, as far as a change shows: each
// .toml's name, size and time of its last change, or how tbllayouts stands.
// A folder is read again when this changes, so a layout file mended while
// the editor runs is taken at the next table opened.
std::string folderStamp(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path dir = nativePath(folder + "/" + std::string(kLayoutFolder));
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(dir, ec);
  std::string stamp = std::to_string(static_cast<int>(status.type()));
  if (!fs::is_directory(dir, ec)) return stamp;
  const std::vector<fs::path> files = layoutFilesIn(dir, ec);
  if (ec) return stamp + "\tunlisted";
  for (const fs::path& file : files) {
    std::error_code fileError;
    const auto size = fs::file_size(file, fileError);
    const auto time = fs::last_write_time(file, fileError).time_since_epoch().count();
    stamp +=
        "\n" + utf8Of(file.filename()) + "\t" + std::to_string(size) + "\t" + std::to_string(time);
  }
  return stamp;
}

// Reads the layout files of a folder's tbllayouts/, each checked; a broken
// one is left out and its fault kept.
Catalogue::Folder readFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  Catalogue::Folder read;
  const std::string shownDir = folder + "/" + std::string(kLayoutFolder);
  const fs::path dir = nativePath(shownDir);
  std::error_code ec;
  std::vector<fs::path> files;
  const bool isFolder = fs::is_directory(dir, ec);
  std::error_code linkError;
  if (!isFolder && fs::exists(fs::symlink_status(dir, linkError))) {
    // Something stands under the name (a file, a link to nothing or in a
    // loop): the folder meant to have layouts of its own.
    read.faults.push_back({shownDir, 1, 1, "is not a folder of layout files"});
    return read;
  }
  if (isFolder) {
    // A folder of layouts that cannot be listed is not taken for none: its
    // tables would be read with the shipped layouts.
    files = layoutFilesIn(dir, ec);
    if (ec) {
      read.faults.push_back({shownDir, 1, 1, "cannot be listed: " + ec.message()});
      return read;
    }
  }
  for (const fs::path& path : files) {
    const std::string shown = shownDir + "/" + utf8Of(path.filename());
    // A layout file is text of a few kilobytes; a bound keeps a wrong file
    // (or a device) from filling the memory.
    constexpr std::uint64_t kMaxLayoutFile = std::uint64_t{16} << 20;
    std::string text;
    std::string reason;
    if (!readInputFile(shown, kMaxLayoutFile, text, reason)) {
      read.faults.push_back({shown, 1, 1, reason});
      continue;
    }
    LayoutRead one = readLayout(text, shown, shown, utf8Of(path.stem()));
    if (auto* fault = std::get_if<LayoutFault>(&one)) {
      read.faults.push_back(std::move(*fault));
      continue;
    }
    auto loaded = std::move(std::get<std::unique_ptr<LoadedLayout>>(one));
    // A folder's layout may take a shipped one's name, and stands for it by
    // that name; two of the folder's may not share one.
    const bool taken = std::ranges::any_of(read.layouts, [&](const auto& other) {
      return equalsIgnoringAsciiCase(other->name(), loaded->name());
    });
    if (taken) {
      read.faults.push_back({shown, 1, 1,
                             "a layout named \"" + loaded->name() +
                                 "\" is in the folder twice; give it its own name"});
      continue;
    }
    read.layouts.push_back(std::move(loaded));
  }
  return read;
}

}  // namespace

const std::vector<const TableLayout*>& catalogue() {
  Catalogue& c = theCatalogue();
  std::lock_guard lock(c.mutex);
  return c.offered();
}

std::vector<std::string> tableFileNames() {
  Catalogue& c = theCatalogue();
  std::lock_guard lock(c.mutex);
  std::vector<std::string> names;
  auto offer = [&](std::string name) {
    const bool known = std::ranges::any_of(
        names, [&](const std::string& n) { return equalsIgnoringAsciiCase(n, name); });
    if (known) return;
    names.insert(std::ranges::find_if(names, [&](const std::string& n) { return name < n; }),
                 std::move(name));
  };
  if (c.current) {
    for (const auto& loaded : c.current->layouts) offer(std::string(loaded->layout().fileName));
  }
  for (const Catalogue::Shipped& one : c.shipped) offer(std::string(one.name) + ".tbl");
  return names;
}

const TableLayout* findTable(std::string_view fileName) {
  if (fileName.empty()) return nullptr;
  Catalogue& c = theCatalogue();
  std::lock_guard lock(c.mutex);
  const std::vector<const LoadedLayout*> named = c.inUse({.fileName = fileName, .name = {}});
  return named.empty() ? nullptr : &named.front()->layout();
}

std::vector<const TableLayout*> tablesFitting(std::int64_t length) {
  std::vector<const TableLayout*> fitting;
  for (const TableLayout* table : catalogue()) {
    if (format::recordSizeFits(length, table->recordSize)) fitting.push_back(table);
  }
  return fitting;
}

std::vector<const LoadedLayout*> knownLayouts() {
  Catalogue& c = theCatalogue();
  std::lock_guard lock(c.mutex);
  std::vector<const LoadedLayout*> all;
  for (Catalogue::Shipped& one : c.shipped) all.push_back(c.read(one));
  if (c.current) {
    for (const auto& loaded : c.current->layouts) all.push_back(loaded.get());
  }
  return all;
}

const LoadedLayout* layoutNamed(std::string_view name) {
  if (name.empty()) return nullptr;
  Catalogue& c = theCatalogue();
  std::lock_guard lock(c.mutex);
  // "built-in:NAME" is the shipped one even where a folder's has its name.
  const bool shippedOnly = name.starts_with(kBuiltInPrefix);
  if (shippedOnly) name.remove_prefix(kBuiltInPrefix.size());
  for (const LoadedLayout* loaded : c.inUse({.fileName = {}, .name = name})) {
    if (!shippedOnly || c.isShipped(loaded)) return loaded;
  }
  return nullptr;
}

std::string nameToUse(const LoadedLayout& layout) {
  const LoadedLayout* named = layoutNamed(layout.name());
  return named == &layout ? layout.name() : std::string(kBuiltInPrefix) + layout.name();
}

const LoadedLayout* loadedLayoutOf(const TableLayout& layout) {
  Catalogue& c = theCatalogue();
  std::lock_guard lock(c.mutex);
  // A shipped layout not yet read has no table to hold: only the read ones
  // are looked at, so the rest stay unread.
  for (const Catalogue::Shipped& one : c.shipped) {
    if (one.loaded && &one.loaded->layout() == &layout) return one.loaded.get();
  }
  if (c.current) {
    for (const auto& loaded : c.current->layouts) {
      if (&loaded->layout() == &layout) return loaded.get();
    }
  }
  return nullptr;
}

std::vector<LayoutFault> useFolderLayouts(const std::string& folder) {
  std::error_code ec;
  const std::string shown = folder.empty() ? std::string(".") : folder;
  std::filesystem::path full = std::filesystem::absolute(nativePath(shown), ec);
  const std::string key = ec ? shown : utf8Of(full.lexically_normal());
  Catalogue& c = theCatalogue();
  std::lock_guard lock(c.mutex);
  std::string stamp = folderStamp(shown);
  auto known = c.folders.find(key);
  if (known == c.folders.end() || known->second.stamp != stamp) {
    Catalogue::Folder fresh = readFolder(shown);
    fresh.stamp = std::move(stamp);
    if (known == c.folders.end()) {
      known = c.folders.emplace(key, std::move(fresh)).first;
    } else {
      c.replace(known->second, std::move(fresh));
    }
  }
  c.use(&known->second);
  return known->second.faults;
}

std::string folderOfFile(const std::string& path) {
#ifdef _WIN32
  const auto cut = path.find_last_of("/\\");
#else
  const auto cut = path.find_last_of('/');
#endif
  if (cut == std::string::npos) return ".";
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

std::string folderLayoutFaults(const std::string& path) {
  std::string text;
  for (const LayoutFault& fault : useFolderLayouts(folderOfFile(path))) {
    if (!text.empty()) text += '\n';
    text += fault.describe();
  }
  return text;
}

LayoutChoice chooseLayout(std::string_view fileName, std::optional<std::int64_t> length) {
  LayoutChoice choice;
  if (fileName.empty()) return choice;
  Catalogue& c = theCatalogue();
  std::size_t own = 0;
  {
    std::lock_guard lock(c.mutex);
    for (const LoadedLayout* loaded : c.inUse({.fileName = fileName, .name = {}})) {
      choice.named.push_back(loaded);
      if (!c.isShipped(loaded)) ++own;
    }
  }
  std::size_t ownFitting = 0;
  for (std::size_t i = 0; i < choice.named.size(); ++i) {
    if (!fits(length, choice.named[i]->layout())) continue;
    choice.fitting.push_back(choice.named[i]);
    if (i < own) ++ownFitting;
  }
  const bool noRecords = length && *length <= format::kHeaderSize;
  // One that fits is taken; any layout reads a table of no records, where
  // the folder's own builds the records added to it.
  const bool taken = choice.fitting.size() == 1 || (noRecords && ownFitting == 1);
  if (choice.named.size() == 1) {
    choice.chosen = &choice.named.front()->layout();
  } else if (taken) {
    choice.chosen = &choice.fitting.front()->layout();
  }
  return choice;
}

}  // namespace tbl
