// The program's icon, drawn at run time (the suite ships no image files).
#pragma once

#include <QIcon>

namespace watcher {
QIcon SifterIcon();
}
