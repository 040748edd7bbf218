/*
 * Converts between the numbered keys of a settings section and a plain list; on writing, the
 * position in the list alone decides the key.
 */
#include "app/DbLocations.h"

#include "platform/Paths.h"

#include <QDir>

namespace mirvalo {

namespace {
const QString kSection = QStringLiteral("DB_locations");

// Stops at one character so that the root "/" survives; "/db//" becomes "/db".
QString WithoutTrailingSeparators(QString path) {
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}
} // namespace

QStringList ReadDbLocations(const TIniFile& ini) {
    QStringList locations;
    for (const QString& line : ini.ReadSectionValues(kSection)) {
        const qsizetype eq = line.indexOf(u'=');
        // Cut at the first "=", so "loc1=/a=b" gives "/a=b"; a line without one still adds an
        // empty entry.
        locations << (eq < 0 ? QString() : line.mid(eq + 1));
    }
    return locations;
}

void WriteDbLocations(TIniFile& ini, const QStringList& locations) {
    ini.BeginUpdate();
    // Without erasing, keys beyond the end of a shorter list would stay.
    ini.EraseSection(kSection);
    for (qsizetype i = 0; i < locations.size(); ++i) {
        ini.WriteString(kSection, QStringLiteral("loc%1").arg(i + 1), locations[i]);
    }
    ini.EndUpdate();
}

bool RememberDbLocation(QStringList& locations, const QString& path) {
    const QString wanted = WithoutTrailingSeparators(path);
    for (const QString& entry : locations) {
        if (WithoutTrailingSeparators(entry) == wanted) {
            return false;
        }
    }
    locations << path;
    return true;
}

QString ResolveDbPath(const QString& typed) {
    // Kept as typed otherwise: blanks may belong to a folder name.
    return QString::fromStdString(InProgramFolder(typed.toStdString()));
}

} // namespace mirvalo
