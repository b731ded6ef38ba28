// The tables the programs know: the shipped layouts, built in, and those a
// folder holds beside its tables (tbllayouts/), in the launcher's order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"
#include "layout_file.h"

namespace tbl {

// One layout per table file name, in the order of the file names: the
// launcher's buttons. The shipped tables, and those of the folder in use
// (useFolderLayouts); a folder's layout of a shipped table stands in for
// the shipped one. Changes only when another folder comes into use.
const std::vector<const TableLayout*>& catalogue();

// The file names of catalogue()'s tables, in its order, without reading
// a layout: what the launcher's buttons need.
std::vector<std::string> tableFileNames();

// The table whose file name equals name, compared without regard to ASCII case.
const TableLayout* findTable(std::string_view fileName);

// The tables, in the launcher's order, whose records fill a file of this
// length exactly after the count header: the candidates for a file whose
// name names no table.
std::vector<const TableLayout*> tablesFitting(std::int64_t length);

// Every layout known: the shipped ones, then the folder in use's.
std::vector<const LoadedLayout*> knownLayouts();

// The layout whose name is name (as 'tblcli layouts' lists it), or null. A
// folder's layout named as a shipped one stands for it by that name; the
// shipped one is then "built-in:NAME".
const LoadedLayout* layoutNamed(std::string_view name);
inline constexpr std::string_view kBuiltInPrefix = "built-in:";
// The name layoutNamed finds the layout by.
std::string nameToUse(const LoadedLayout& layout);

// The layout that belongs to a table (a layout of the catalogue, or one
// known under another name), or null.
const LoadedLayout* loadedLayoutOf(const TableLayout& layout);

// The name of the folder a folder's own layouts are read from.
inline constexpr std::string_view kLayoutFolder = "tbllayouts";

// Puts FOLDER's own layouts (FOLDER/tbllayouts/*.toml) in use beside the
// shipped ones, reading them the first time and again once their files
// changed (a program works in one folder at a time; a layout read stays
// in memory while the program runs, for the windows open on it). A file
// that breaks a rule is left out and its fault returned, each time.
std::vector<LayoutFault> useFolderLayouts(const std::string& folder);

// The folder a table file lies in, whose layouts read it: the path up to
// its last separator, or "." for a bare name.
std::string folderOfFile(const std::string& path);

// useFolderLayouts for the folder path lies in; the faults as one text
// (each "FILE:LINE:COLUMN: reason" on its own line), empty when none. A
// folder whose layout file is broken is not read with the shipped layout
// instead: its tables may not be those.
std::string folderLayoutFaults(const std::string& path);

// Which layout reads a file: the layouts with its name (a folder's before
// the shipped one), those whose record size fits its length, and the one
// taken: the one that fits. When several fit, none is taken (the user
// chooses), but for a file of no records, which any layout reads, where the
// folder's own is taken. When only one has the name at all it is taken
// whether it fits or not: a file of stray length is read as its table, as
// it always was.
struct LayoutChoice {
  std::vector<const LoadedLayout*> named;
  std::vector<const LoadedLayout*> fitting;
  const TableLayout* chosen = nullptr;
};
LayoutChoice chooseLayout(std::string_view fileName, std::optional<std::int64_t> length);

}  // namespace tbl
