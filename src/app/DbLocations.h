#pragma once
// The remembered database directories: section DB_locations of the settings
// file, keys "loc1", "loc2", ... in list order. The list only grows; entries keep
// their order and new ones go to the end.
#include "platform/IniFile.h"

#include <QString>
#include <QStringList>

namespace mirvalo {

QStringList ReadDbLocations(const TIniFile& ini);
// Erases the section and writes the list anew, "loc1" first.
void WriteDbLocations(TIniFile& ini, const QStringList& locations);
// Appends path unless an entry already names the same directory (a trailing "/"
// makes no difference). True when it was appended.
bool RememberDbLocation(QStringList& locations, const QString& path);
// A typed directory; a relative one is taken as below the program folder; "" stays "".
QString ResolveDbPath(const QString& typed);

} // namespace mirvalo
