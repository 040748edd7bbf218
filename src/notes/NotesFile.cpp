/*
 * Loads and saves the notes either as plain UTF-8 or as enciphered Windows-1252 text, and keeps
 * the ini entries that say which form applies. Bytes pass through ReadNotesFile and
 * WriteNotesFile; the conversion functions turn them into the text in memory, which has LF breaks
 * where the written text has CR LF. NotesAccessFor tests a password against the stored check value
 * and so has to come before deciphering. A change of password rewrites the file first and the ini
 * entries after it.
 */
#include "notes/NotesFile.h"

#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"
#include "store/Cipher.h"

#include <QFile>
#include <QStringDecoder>

namespace mirvalo {

namespace {

const QString kSection = QString::fromLatin1(kNotesSection);
const QString kEncrypt = QStringLiteral("Encrypt");
const QString kSecret = QStringLiteral("Secret");

QString WithLfBreaks(QString text) {
    if (text.contains(u'\r')) {
        // Pairs go before single CRs; the other way round, "a\r\nb" would get two line breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    return text;
}

// LF -> CR LF in one pass; the text has no CR left (WithLfBreaks, or the editor).
std::string WithCrLfBreaks(std::string_view lf) {
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    std::size_t start = 0;
    for (std::size_t nl = lf.find('\n'); nl != std::string_view::npos; nl = lf.find('\n', start)) {
        out.append(lf.substr(start, nl - start));
        out.append("\r\n");
        start = nl + 1;
    }
    out.append(lf.substr(start));
    return out;
}

// Narrows the view without copying; a text of blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

bool ReadNotesFile(const std::string& path, std::string& bytes) {
    // Cleared first, so that a failed read leaves no earlier content behind.
    bytes.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return false;
    }
    bytes.assign(all.constData(), static_cast<std::size_t>(all.size()));
    return true;
}

void WriteNotesFile(const std::string& path, std::string_view bytes) {
    // The notes may hold the user's own secrets: only the user reads them.
    PartFile out(path, 0600);
    out.Write(bytes);
    out.Commit();
}

QString PlainNotesText(std::string_view bytes) {
    // A byte order mark is kept as a character, so that it is written back.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // One invalid sequence makes the whole text count as Windows-1252: a single byte E4 before a
    // plain letter is an error in UTF-8 but "ä" there.
    if (utf8.hasError()) {
        text = FromCp1252(bytes);
    }
    return WithLfBreaks(std::move(text));
}

std::string PlainNotesBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return WithCrLfBreaks(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString DecipherNotes(std::string_view fileBytes, std::string_view password) {
    return WithLfBreaks(FromCp1252(DecipherText(TrimBlanks(fileBytes), password)));
}

// The text passes through Windows-1252, so NotesFitCp1252 should be asked first whether all its
// characters have a place there.
std::string EncipherNotes(const QString& text, std::string_view password) {
    return EncipherText(WithCrLfBreaks(ToCp1252(text)), password);
}

bool NotesFitCp1252(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)) {
            continue; // the common case, without the table
        }
        // Left for the table are U+0080 to U+009F and everything above U+00FF, where for example
        // the euro sign U+20AC is held. A surrogate is half of a character above U+FFFF, which
        // Windows-1252 does not have.
        if (c.isSurrogate() || !Cp1252Holds(c.unicode())) {
            return false;
        }
    }
    return true;
}

NotesAccess NotesAccessFor(bool encrypt, const std::string& secret, const std::string& activePassword) {
    if (!encrypt) {
        return NotesAccess::Plain;
    }
    if (activePassword.empty()) {
        return NotesAccess::Locked;
    }
    // Without a stored check value there is nothing to test against, and the active password is
    // taken as it is.
    if (secret.empty() || PasswordOpens(secret, activePassword)) {
        return NotesAccess::Enciphered;
    }
    return NotesAccess::Locked;
}

std::string ReadNotesSecret(const TIniFile& ini) {
    return ToCp1252(ini.ReadString(kSection, kSecret, QString()));
}

void WriteNotesForm(TIniFile& ini, bool encrypt, const std::string& password) {
    const bool withSecret = encrypt && !password.empty();
    const QString secret = withSecret ? FromCp1252(CheckValue(password)) : QString();
    // A missing entry counts as different, so the flag is written out even when it equals the
    // default false.
    const bool sameEncrypt = ini.ValueExists(kSection, kEncrypt) && ini.ReadBool(kSection, kEncrypt, false) == encrypt;
    // Without a new check value there are two cases: with encrypt on, a stored Secret is left
    // alone; with encrypt off, it must be gone.
    const bool sameSecret = withSecret ? ini.ReadString(kSection, kSecret, QString()) == secret
                                       : (encrypt || !ini.ValueExists(kSection, kSecret));
    if (sameEncrypt && sameSecret) {
        return;
    }
    ini.BeginUpdate();
    ini.WriteBool(kSection, kEncrypt, encrypt);
    if (withSecret) {
        ini.WriteString(kSection, kSecret, secret);
    } else if (!encrypt) {
        ini.DeleteKey(kSection, kSecret);
    }
    ini.EndUpdate();
}

NotesReencipherResult ReencipherNotesFile(const std::string& notesPath, TIniFile& ini, const std::string& oldPassword,
                                          const std::string& newPassword) {
    NotesReencipherResult result;
    // Nothing to do here: the result keeps its initial state, without an error text.
    if (oldPassword.empty() || oldPassword == newPassword || !ini.ReadBool(kSection, kEncrypt, false)) {
        return result;
    }
    const std::string secret = ReadNotesSecret(ini);
    if (!secret.empty() && !PasswordOpens(secret, oldPassword)) {
        return result; // enciphered with another password: not ours to change
    }
    try {
        if (FileExists(notesPath)) {
            std::string stored;
            if (!ReadNotesFile(notesPath, stored)) {
                result.error = QStringLiteral("Die Notizen-Datei kann nicht gelesen werden:\n") +
                               QString::fromStdString(notesPath);
                return result;
            }
            const std::string plain = DecipherText(TrimBlanks(stored), oldPassword);
            // The deciphered bytes go straight into the new cipher with their breaks unchanged. An
            // empty new password turns the notes into a plain file, which is UTF-8.
            WriteNotesFile(notesPath, newPassword.empty() ? Cp1252ToUtf8(plain) : EncipherText(plain, newPassword));
        }
        // Comes after the file: if writing throws, the ini entries still describe the old file and
        // its old password. Without a notes file, only the entries change.
        WriteNotesForm(ini, !newPassword.empty(), newPassword);
        result.changed = true;
    } catch (const FileError& e) {
        result.error = QString::fromStdString(e.GermanMessage());
    }
    return result;
}

} // namespace mirvalo
