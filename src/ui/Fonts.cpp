/*
 * Builds the program's fonts from Windows family names, swapping in the Linux family first and
 * then setting size, weight and a style hint. The point-sized and form fonts are made through the
 * same pixel-sized builder.
 */
#include "ui/Fonts.h"

#include "ui/BusyCursor.h"

#include <QCoreApplication>
#include <algorithm>

namespace mirvalo {

QString MapFontFamily(const QString& windowsFamily) {
    if (windowsFamily.compare(QStringLiteral("MS Sans Serif"), Qt::CaseInsensitive) == 0 ||
        windowsFamily.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("Liberation Sans");
    }
    if (windowsFamily.compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("Liberation Mono");
    }
    return windowsFamily;
}

QFont MakeFont(const QString& windowsFamily, int pixelSize, bool bold) {
    QFont f(MapFontFamily(windowsFamily));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    // The hint steers Qt's fallback when the family is not installed. It looks at the name asked
    // for, so plain "Courier", which is not mapped, still falls back to a fixed-pitch font.
    f.setStyleHint(windowsFamily.contains(QStringLiteral("Courier"), Qt::CaseInsensitive) ? QFont::Monospace
                                                                                          : QFont::SansSerif);
    return f;
}

QFont MakePointFont(const QString& windowsFamily, int pointSize, bool bold) {
    // The 12 pixels are a placeholder: setPointSize replaces the pixel size.
    QFont f = MakeFont(windowsFamily, 12, bold);
    f.setPointSize(pointSize);
    return f;
}

QFont FormFont() {
    return MakeFont(QStringLiteral("MS Sans Serif"), 11);
}

QFont LargerFont(QFont font, int points) {
    if (font.pointSize() > 0) {
        font.setPointSize(font.pointSize() + points);
    } else {
        // Adding 36, half of 72, rounds to the nearest pixel: 2 points give (192 + 36) / 72 = 3,
        // so 11 pixels become 14.
        font.setPixelSize(std::max(font.pixelSize(), 1) + (points * 96 + 36) / 72);
    }
    font.setBold(true);
    return font;
}

void InstallFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

void ProcessMessages() {
    QCoreApplication::processEvents();
}

} // namespace mirvalo
