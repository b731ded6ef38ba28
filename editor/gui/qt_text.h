// The one place where the core's UTF-8 texts become QStrings.
#pragma once

#include <QString>
#include <string_view>

namespace tblgui {

inline QString toQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace tblgui
