#pragma once
// The program names Windows fonts; on Linux they map, once and here, to
// metric-compatible stand-ins at the same pixel size: "MS Sans Serif" to
// Liberation Sans, "Courier New" to Liberation Mono.
#include <QFont>
#include <QString>

namespace mirvalo {

// The installed family that stands in for a Windows family name.
QString MapFontFamily(const QString& windowsFamily);
QFont MakeFont(const QString& windowsFamily, int pixelSize, bool bold = false);
// The same in points, which grow with the screen's resolution (11 points are about
// 15 pixels at 96 dpi).
QFont MakePointFont(const QString& windowsFamily, int pointSize, bool bold = false);
// The windows' font: "MS Sans Serif", 11 pixels.
QFont FormFont();
// font made points larger and bold; a font sized in pixels (whose pointSize()
// is -1) grows by the pixels those points take at 96 dpi.
QFont LargerFont(QFont font, int points);
// Registers the substitutions with Qt, so a font stored by name maps too.
void InstallFontSubstitutions();

} // namespace mirvalo
