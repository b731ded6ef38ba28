// The pale yellow of every note the editor shows instead of a message box.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace tblgui {

inline void paintAsNote(QWidget& note) {
  note.setAutoFillBackground(true);
  QPalette colours = note.palette();
  colours.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xCC));
  colours.setColor(QPalette::WindowText, QColor(0x70, 0x40, 0x00));
  note.setPalette(colours);
}

}  // namespace tblgui
