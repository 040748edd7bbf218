/*
 * Loads the notes window's font, place and switches from the settings and stores them in two
 * separate groups. Reading starts from a copy of the caller's design values and replaces each with
 * what the section gives, if that is usable. Font and window are written apart, so saving one
 * leaves the other's keys alone.
 */
#include "notes/NotesSettings.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace mirvalo {

namespace {

const QString kSection = QStringLiteral("Notizen");

int ReadInRange(const TIniFile& ini, const QString& key, int def, int low, int high) {
    const int v = ini.ReadInteger(kSection, key, def);
    // An outlying value is replaced, not moved to the nearest limit: a font size of 200 becomes
    // 12, not 144. The default itself is not checked against the range.
    return v < low || v > high ? def : v;
}

} // namespace

NotesWindowSettings ReadNotesSettings(const TIniFile& ini, const NotesWindowSettings& design) {
    NotesWindowSettings s = design;
    const QString name = ini.ReadString(kSection, QStringLiteral("FontName"), s.font.name).trimmed();
    // A blank or overlong name leaves the design's font name in place.
    if (!name.isEmpty() && name.size() <= kNotesMaxFontName) {
        s.font.name = name;
    }
    s.font.size =
        ReadInRange(ini, QStringLiteral("FontSize"), kNotesDefaultFontSize, kNotesMinFontSize, kNotesMaxFontSize);
    // 15 is the four style bits together, 1 + 2 + 4 + 8. Size, style and colour fall back to
    // constants, while the place and size of the window fall back to design.
    s.font.style = ReadInRange(ini, QStringLiteral("FontStyle"), 0, 0, 15);
    s.font.color = ReadInRange(ini, QStringLiteral("FontColor"), 0, 0, 0xFFFFFF);
    // Negative places are valid: a screen left of or above the main one has such coordinates.
    s.top = ReadInRange(ini, QStringLiteral("Top"), design.top, -kNotesMaxExtent, kNotesMaxExtent);
    s.left = ReadInRange(ini, QStringLiteral("Left"), design.left, -kNotesMaxExtent, kNotesMaxExtent);
    s.width = ReadInRange(ini, QStringLiteral("Width"), design.width, kNotesMinWidth, kNotesMaxExtent);
    s.height = ReadInRange(ini, QStringLiteral("Height"), design.height, kNotesMinHeight, kNotesMaxExtent);
    s.encrypt = ini.ReadBool(kSection, QStringLiteral("Encrypt"), false);
    s.wrap = ini.ReadBool(kSection, QStringLiteral("Wrap"), false);
    return s;
}

void WriteNotesFont(TIniFile& ini, const NotesFontSetting& font) {
    ini.BeginUpdate();
    ini.WriteString(kSection, QStringLiteral("FontName"), font.name);
    ini.WriteInteger(kSection, QStringLiteral("FontSize"), font.size);
    ini.WriteInteger(kSection, QStringLiteral("FontStyle"), font.style);
    ini.WriteInteger(kSection, QStringLiteral("FontColor"), font.color);
    ini.EndUpdate();
}

void WriteNotesWindow(TIniFile& ini, const NotesWindowSettings& s) {
    ini.BeginUpdate();
    ini.WriteBool(kSection, QStringLiteral("Wrap"), s.wrap);
    ini.WriteInteger(kSection, QStringLiteral("Top"), s.top);
    ini.WriteInteger(kSection, QStringLiteral("Left"), s.left);
    ini.WriteInteger(kSection, QStringLiteral("Width"), s.width);
    ini.WriteInteger(kSection, QStringLiteral("Height"), s.height);
    ini.EndUpdate();
}

QString FontNameToStore(const QString& storedName, const QString& chosenFamily, const QString& mappedFamily) {
    // Case is ignored because family names may come back spelled differently. Any other family is
    // a real choice and replaces the stored name.
    if (chosenFamily.compare(mappedFamily, Qt::CaseInsensitive) == 0) {
        return storedName;
    }
    return chosenFamily;
}

} // namespace mirvalo
