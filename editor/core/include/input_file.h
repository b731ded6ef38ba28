// A file the user names as input (a rules file, an import's source), read
// whole. Only a regular file is read: a FIFO would hold the reader until
// something writes to it, and a device such as /dev/zero never ends. Its
// length is bounded, so that a wrong name cannot fill the memory.
#pragma once

#include <cstdint>
#include <string>

namespace tbl {

// Reads the file at path into text. False with reason set ("is a folder",
// "is not a regular file (a FIFO, a device or a socket)", "is 5 GiB; at
// most 4 GiB is read", the system's words) when it is not read.
bool readInputFile(const std::string& path, std::uint64_t limit, std::string& text,
                   std::string& reason);

// "4 GiB", "16 MiB", "300 bytes": a size as a limit names it.
std::string sizeText(std::uint64_t bytes);

}  // namespace tbl
