#pragma once
// The toolbar's images and the program's icon, drawn rather than shipped as files.

#include <QIcon>

namespace kestrune {

// Button 1..7: Open File, Save File, Properties, Current Loop, Position Loop, Scope, Error Log.
QIcon toolbarIcon(int button);
QIcon programIcon();

}  // namespace kestrune
