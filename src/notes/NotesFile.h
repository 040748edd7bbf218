#pragma once
// The notes file "Notizen.db" without a screen: its two forms and the settings
// that tell them apart.
//
// Plain notes are UTF-8 with CR LF line breaks. Enciphered notes are one line of
// cipher symbols: the text in Windows-1252 with CR LF line breaks, enciphered
// under the password. Section "Notizen" says which form the file has ("Encrypt")
// and, for enciphered notes, the check value of the password they were
// enciphered with ("Secret"); a file written before that key existed is trusted.
//
// Texts on the editor side (QString) have LF line breaks.
#include <QString>
#include <string>
#include <string_view>

namespace mirvalo {

class TIniFile;

// ---- the file's bytes ----

// The whole file into bytes; false (and bytes empty) when it is missing or
// cannot be read.
bool ReadNotesFile(const std::string& path, std::string& bytes);
// Writes path + ".part" and renames it over path, so a failed write leaves the
// old notes whole. Throws FileError.
void WriteNotesFile(const std::string& path, std::string_view bytes);

// Plain notes as the editor shows them: UTF-8, or Windows-1252 when the bytes are
// not valid UTF-8 (every byte then keeps its letter, nothing becomes a
// replacement character). CR LF and lone CR become LF.
QString PlainNotesText(std::string_view bytes);
// The bytes of plain notes: UTF-8 with CR LF line breaks.
std::string PlainNotesBytes(const QString& text);

// Enciphered notes: the symbols of the file (line breaks and blanks around them
// are ignored) deciphered under password, as the editor shows them.
QString DecipherNotes(std::string_view fileBytes, std::string_view password);
// The one line of symbols for the text under password. Characters Windows-1252
// cannot hold become '?': ask NotesFitCp1252 first.
std::string EncipherNotes(const QString& text, std::string_view password);
// Whether every character of the text survives enciphering.
bool NotesFitCp1252(const QString& text);

// ---- settings of the form ----

inline constexpr const char* kNotesSection = "Notizen";

// How the notes can be opened.
enum class NotesAccess {
    Plain,      // not enciphered
    Enciphered, // enciphered, and the active password opens them
    Locked,     // enciphered, and no password or another one is active: read-only
};
NotesAccess NotesAccessFor(bool encrypt, const std::string& secret, const std::string& activePassword);

// "Secret" of section "Notizen"; empty when missing.
std::string ReadNotesSecret(const TIniFile& ini);
// Writes "Encrypt" and, for enciphered notes, "Secret" := the check value of
// password (removed for plain notes). Writes nothing when both are as stored.
void WriteNotesForm(TIniFile& ini, bool encrypt, const std::string& password);

// ---- after a change of the password ----

struct NotesReencipherResult {
    bool changed = false; // the file (or its form in the settings) was rewritten
    QString error;        // for the user; empty on success
    bool Ok() const { return error.isEmpty(); }
};

// Re-enciphers enciphered notes from oldPassword to newPassword, or writes them
// plain (UTF-8) when newPassword is empty, keeping "Encrypt" and "Secret" in step.
// Plain notes, and notes enciphered with another password than oldPassword, stay
// as they are. The file is written before the settings, through a part file.
NotesReencipherResult ReencipherNotesFile(const std::string& notesPath, TIniFile& ini, const std::string& oldPassword,
                                          const std::string& newPassword);

} // namespace mirvalo
