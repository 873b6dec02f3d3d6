// Tool bar pictures from the desktop's icon theme. Desktops that set no
// theme (bare window managers, a virtual display) fall back to Adwaita, and
// failing that to the widget style's own pictures.
#pragma once

#include <QIcon>
#include <QStyle>

namespace ui {

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback);

}  // namespace ui
