#pragma once
// The null command: command and parameter number zero.

#include <cstdint>

using BYTE = std::uint8_t;

namespace Cmd {
const BYTE CMD_NULL = 0;
const BYTE PARA_NULL = 0;
}  // namespace Cmd
