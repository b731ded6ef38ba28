/*
 * Builds a font from a list of Chinese families tried in order, sized in pixels rather than points
 * so its height does not follow the screen's logical DPI.
 */
#include "window_font.h"

#include <QStringList>

namespace tblgui {

QFont songtiFont(int pixelHeight) {
  QFont font(QStringLiteral("SimSun"));
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")});
  font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace tblgui
