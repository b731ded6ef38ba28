#include "catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "builtin_layouts.h"
#include "table_file.h"
#include "table_format.h"

namespace tbl {
namespace {

char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool fits(std::optional<std::int64_t> length, const TableLayout& layout) {
  return !length || *length <= format::kHeaderSize ||
         format::recordSizeFits(*length, layout.recordSize);
}

class Catalogue {
 public:
  Catalogue() {
    for (const BuiltinLayoutText& builtin : builtinLayoutTexts()) {
      const std::string file = "built-in " + std::string(builtin.name) + ".toml";
      LayoutRead read = readLayout(builtin.text, file, "built-in", std::string(builtin.name));
      if (auto* fault = std::get_if<LayoutFault>(&read)) {
        // The shipped layouts are checked by the tests; one that breaks a
        // rule is a fault of the build.
        throw std::logic_error(fault->describe());
      }
      add(std::move(std::get<std::unique_ptr<LoadedLayout>>(read)), true);
    }
  }

  std::mutex mutex;
  std::vector<std::unique_ptr<LoadedLayout>> layouts;  // built in first
  std::vector<bool> builtIn;
  std::vector<const TableLayout*> tables;  // one per file name, in name order
  std::map<std::string, std::vector<LayoutFault>> folders;

  void add(std::unique_ptr<LoadedLayout> loaded, bool shipped) {
    const TableLayout* layout = &loaded->layout();
    layouts.push_back(std::move(loaded));
    builtIn.push_back(shipped);
    auto same = std::ranges::find_if(tables, [&](const TableLayout* t) {
      return equalsIgnoringAsciiCase(t->fileName, layout->fileName);
    });
    if (same != tables.end()) {
      // A folder's layout of a shipped table stands for it; a second one
      // of the folder's own does not displace the first.
      if (isBuiltIn(*same)) *same = layout;
      return;
    }
    auto at = std::ranges::find_if(
        tables, [&](const TableLayout* t) { return layout->fileName < t->fileName; });
    tables.insert(at, layout);
  }

  bool isBuiltIn(const TableLayout* layout) const {
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      if (&layouts[i]->layout() == layout) return builtIn[i];
    }
    return false;
  }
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

std::optional<std::string> readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

const std::vector<const TableLayout*>& catalogue() {
  return theCatalogue().tables;
}

const TableLayout* findTable(std::string_view fileName) {
  Catalogue& c = theCatalogue();
  std::lock_guard lock(c.mutex);
  for (const TableLayout* table : c.tables) {
    if (equalsIgnoringAsciiCase(table->fileName, fileName)) return table;
  }
  return nullptr;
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
  for (const auto& loaded : c.layouts) all.push_back(loaded.get());
  return all;
}

const LoadedLayout* layoutNamed(std::string_view name) {
  for (const LoadedLayout* loaded : knownLayouts()) {
    if (equalsIgnoringAsciiCase(loaded->name(), name)) return loaded;
  }
  return nullptr;
}

const LoadedLayout* loadedLayoutOf(const TableLayout& layout) {
  for (const LoadedLayout* loaded : knownLayouts()) {
    if (&loaded->layout() == &layout) return loaded;
  }
  return nullptr;
}

std::vector<LayoutFault> addFolderLayouts(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string shownDir =
      (folder.empty() ? std::string(".") : folder) + "/" + std::string(kLayoutFolder);
  const fs::path dir = nativePath(shownDir);
  const std::string key = fs::weakly_canonical(dir, ec).generic_string();
  Catalogue& c = theCatalogue();
  {
    std::lock_guard lock(c.mutex);
    if (auto known = c.folders.find(key); known != c.folders.end()) return known->second;
  }
  std::vector<LayoutFault> faults;
  std::vector<fs::path> files;
  if (fs::is_directory(dir, ec)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
      if (entry.path().extension() == ".toml") files.push_back(entry.path());
    }
  }
  std::ranges::sort(files);
  std::vector<std::unique_ptr<LoadedLayout>> read;
  for (const fs::path& path : files) {
    const std::string shown = shownDir + "/" + utf8Of(path.filename());
    std::error_code kindError;
    if (!fs::is_regular_file(path, kindError)) {
      faults.push_back({shown, 1, 1, "not a regular file"});
      continue;
    }
    const std::optional<std::string> text = readWhole(path);
    if (!text) {
      faults.push_back({shown, 1, 1, "cannot be read"});
      continue;
    }
    LayoutRead one = readLayout(*text, shown, shown, utf8Of(path.stem()));
    if (auto* fault = std::get_if<LayoutFault>(&one)) {
      faults.push_back(std::move(*fault));
      continue;
    }
    read.push_back(std::move(std::get<std::unique_ptr<LoadedLayout>>(one)));
  }
  std::lock_guard lock(c.mutex);
  for (auto& loaded : read) {
    const bool taken = std::ranges::any_of(c.layouts, [&](const auto& known) {
      return equalsIgnoringAsciiCase(known->name(), loaded->name());
    });
    if (taken) {
      faults.push_back(
          {loaded->origin(), 1, 1,
           "a layout named \"" + loaded->name() + "\" is already known; give it its own name"});
      continue;
    }
    c.add(std::move(loaded), false);
  }
  c.folders[key] = faults;
  return faults;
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
  for (const LayoutFault& fault : addFolderLayouts(folderOfFile(path))) {
    if (!text.empty()) text += '\n';
    text += fault.describe();
  }
  return text;
}

LayoutChoice chooseLayout(std::string_view fileName, std::optional<std::int64_t> length) {
  Catalogue& c = theCatalogue();
  LayoutChoice choice;
  std::vector<const LoadedLayout*> shipped;
  {
    std::lock_guard lock(c.mutex);
    for (std::size_t i = 0; i < c.layouts.size(); ++i) {
      const LoadedLayout* loaded = c.layouts[i].get();
      if (!equalsIgnoringAsciiCase(loaded->layout().fileName, fileName)) continue;
      (c.builtIn[i] ? shipped : choice.named).push_back(loaded);
    }
  }
  const std::size_t own = choice.named.size();
  choice.named.insert(choice.named.end(), shipped.begin(), shipped.end());
  std::size_t ownFitting = 0;
  for (std::size_t i = 0; i < choice.named.size(); ++i) {
    if (!fits(length, choice.named[i]->layout())) continue;
    choice.fitting.push_back(choice.named[i]);
    if (i < own) ++ownFitting;
  }
  if (choice.named.size() == 1) {
    choice.chosen = &choice.named.front()->layout();
  } else if (ownFitting == 1 || (ownFitting == 0 && choice.fitting.size() == 1)) {
    choice.chosen = &choice.fitting.front()->layout();
  }
  return choice;
}

}  // namespace tbl
