/*
 * Looks icons up in the desktop theme, with the style's standard pixmap as fallback.
 */
#include "ui/icons.h"

#include <QApplication>

namespace ui {

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  // Once per process, Adwaita replaces an empty or hicolor fallback theme.
  static const bool themed = [] {
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
      QIcon::setFallbackThemeName("Adwaita");
    return true;
  }();
  (void)themed;
  return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

}  // namespace ui
