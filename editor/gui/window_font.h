// 宋体 at a pixel height, falling back to an installed CJK font where SimSun
// is missing (Linux machines usually have WenQuanYi or Noto instead).
#pragma once

#include <QFont>

namespace tblgui {

QFont songtiFont(int pixelHeight);

}  // namespace tblgui
