#pragma once
// The notes window's settings in section "Notizen", read so that no value of the
// file can harm the window: a value that is not a number, or one out of its
// range, reads as the default.
#include <QString>

namespace mirvalo {

class TIniFile;

inline constexpr const char* kNotesDefaultFont = "Courier New";
inline constexpr int kNotesDefaultFontSize = 12;
inline constexpr int kNotesMinFontSize = 4;
inline constexpr int kNotesMaxFontSize = 144;
// Longer font names are not font names.
inline constexpr int kNotesMaxFontName = 100;
// Window sizes and places beyond these are not from a screen.
inline constexpr int kNotesMinWidth = 200;
inline constexpr int kNotesMinHeight = 150;
inline constexpr int kNotesMaxExtent = 16000;

// Font style bits as stored.
inline constexpr int kFontBold = 1;
inline constexpr int kFontItalic = 2;
inline constexpr int kFontUnderline = 4;
inline constexpr int kFontStrikeOut = 8;

struct NotesFontSetting {
    QString name = QString::fromLatin1(kNotesDefaultFont);
    int size = kNotesDefaultFontSize; // points
    int style = 0;                    // the bits above
    int color = 0;                    // 0x00BBGGRR
};

struct NotesWindowSettings {
    NotesFontSetting font;
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    bool encrypt = false;
    bool wrap = false;
};

// Reads the section; design is the window's place and size to fall back to.
NotesWindowSettings ReadNotesSettings(const TIniFile& ini, const NotesWindowSettings& design);

void WriteNotesFont(TIniFile& ini, const NotesFontSetting& font);
// What FormClose writes: "Wrap" and the window's place and size. "Encrypt" is
// written with the file whenever a save sets its form (WriteNotesForm), never at
// close, where it could contradict a file rewritten meanwhile.
void WriteNotesWindow(TIniFile& ini, const NotesWindowSettings& s);

// The font name to store for a font chosen in the dialog: the stored Windows name
// stays when the family chosen is the one it stands for ("Courier New" shown as
// Liberation Mono), so that changing only the size keeps the name.
QString FontNameToStore(const QString& storedName, const QString& chosenFamily, const QString& mappedFamily);

} // namespace mirvalo
