/*
 * Reads a settings file into an ordered list of sections and entries, and writes the whole of it
 * back after a change. Comments and other lines without a key are kept as entries with an empty
 * key, so they survive a rewrite in their place. Names are compared without regard to case, and
 * the first match wins. Values are held as the file has them, quotes included, and unquoted when
 * read. Writes and deletions end in Changed, which saves at once unless a batch is open; then
 * EndUpdate saves.
 */
#include "platform/IniFile.h"

#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "platform/PartFile.h"

#include <QFile>
#include <QStringDecoder>

namespace mirvalo {

namespace {

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Takes off one pair of quotes only, so a stored ""a"" comes back as "a". A lone quote character
// is too short for a pair and stays.
QString Unquote(const QString& raw) {
    if (raw.size() >= 2 && raw.front() == u'"' && raw.back() == u'"') {
        return raw.mid(1, raw.size() - 2);
    }
    return raw;
}

// A value that would not read back as written is enclosed in double quotes.
QString Quote(const QString& value) {
    // Parse trims values, so blanks at either end survive only inside quotes. A value with its own
    // pair of quotes gets a second pair, because Unquote would remove the first. An empty value
    // needs none.
    const bool needs = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace() ||
                                            (value.size() >= 2 && value.front() == u'"' && value.back() == u'"'));
    return needs ? u'"' + value + u'"' : value;
}

bool HasLineBreak(const QString& text) {
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph) {
            return true;
        }
    }
    return false;
}

// A key reads back only when the reader cannot take its line for something
// else: no "=", no line break, no blanks around it, and no start that makes a
// comment or a section.
bool KeyNameValid(const QString& key) {
    // For example, the key "[a" with the value "b]" would be written as "[a=b]" and read back as a
    // section.
    return !key.isEmpty() && !key.contains(u'=') && !HasLineBreak(key) && key.trimmed() == key &&
           !key.startsWith(u';') && !key.startsWith(u'#') && !key.startsWith(u'[');
}

bool SectionNameValid(const QString& section) {
    return !HasLineBreak(section) && section.trimmed() == section;
}

// The file as the program writes it is UTF-8; one written on the original
// platform is Windows-1252, which is read as such (and written back as UTF-8).
QString DecodeSettings(const QByteArray& bytes) {
    // The bytes themselves decide: a lone 0xFC, "ü" in Windows-1252, is an error in UTF-8 and
    // sends the whole file through the other decoder. Plain ASCII reads the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return FromCp1252(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// A leading "$" marks hexadecimal, so "$1F" gives 31. Text that is no number, or one too large for
// 64 bits, returns false, and the caller must then ignore out.
bool ParseInt64(const QString& text, std::int64_t& out) {
    bool ok = false;
    const QString t = text.trimmed();
    if (t.startsWith(u'$')) {
        out = t.mid(1).toLongLong(&ok, 16);
    } else {
        out = t.toLongLong(&ok, 10);
    }
    return ok;
}

} // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {
    Load();
}

void TIniFile::Load() {
    preamble_.clear();
    sections_.clear();
    QFile file(fileName_);
    // A missing file is no error: the settings stay empty and reads return their defaults.
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(fileName_.toStdString(), file.errorString().toStdString());
    }
    Parse(file.readAll());
}

void TIniFile::Parse(const QByteArray& bytes) {
    preamble_.clear();
    sections_.clear();
    QString content = DecodeSettings(bytes);
    // A byte order mark left in place would cling to the first line and hide a section header
    // there.
    if (content.startsWith(QChar(0xFEFF))) {
        content.remove(0, 1);
    }
    // Entries before the first header go to the preamble, which is written back but not searched
    // by the lookups.
    std::vector<Entry>* target = &preamble_;
    for (QString line : content.split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            sections_.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            // Taken anew for each header, since push_back may move the sections and leave the
            // older pointer dangling.
            target = &sections_.back().entries;
            continue;
        }
        // Only the first "=" separates: "a = b=c" gives the key "a" and the value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        // A line without a key name ("=value") is kept as it stands, as a comment
        // is: read as a key it would come alive at the next write.
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#') || eq < 0 ||
            line.left(eq).trimmed().isEmpty()) {
            // Blank lines are dropped; Content sets its own between sections.
            if (!trimmed.isEmpty()) {
                target->push_back({QString(), line});
            }
            continue;
        }
        target->push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

QByteArray TIniFile::Content() const {
    QString out;
    auto writeEntries = [&out](const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            if (e.key.isEmpty()) {
                out += e.value + u'\n';
            } else {
                out += e.key + u'=' + e.value + u'\n';
            }
        }
    };
    writeEntries(preamble_);
    bool first = true;
    for (const Section& s : sections_) {
        if (!first) {
            out += u'\n';
        }
        first = false;
        out += QStringLiteral("[") + s.name + QStringLiteral("]\n");
        writeEntries(s.entries);
    }
    return out.toUtf8();
}

void TIniFile::Save() {
    const QByteArray out = Content();
    // Every write, the flush and the rename are checked: a full disk leaves the
    // file as it was. It holds the stored password, so only the user reads it.
    PartFile file(fileName_.toStdString(), 0600);
    file.Write(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
    file.Commit();
    // Cleared only after the commit. If an earlier step throws, the change stays in memory and
    // marked, and the next successful save includes it, since Content covers everything.
    dirty_ = false;
}

void TIniFile::Changed() {
    dirty_ = true;
    if (batch_ == 0) {
        Save();
    }
}

void TIniFile::EndUpdate() {
    // Updates nest: with batch_ at 2, the first call only counts down to 1 and the second saves,
    // if anything changed. A surplus call does not take the count below 0.
    if (batch_ > 0 && --batch_ == 0 && dirty_) {
        Save();
    }
}

const TIniFile::Section* TIniFile::FindSection(const QString& name) const {
    for (const Section& s : sections_) {
        if (SameName(s.name, name)) {
            return &s;
        }
    }
    return nullptr;
}

TIniFile::Section* TIniFile::FindSection(const QString& name) {
    return const_cast<Section*>(static_cast<const TIniFile*>(this)->FindSection(name));
}

const TIniFile::Entry* TIniFile::FindEntry(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    if (s == nullptr) {
        return nullptr;
    }
    for (const Entry& e : s->entries) {
        // Kept comment lines have an empty key and must not match when an empty name is asked for.
        if (!e.key.isEmpty() && SameName(e.key, key)) {
            return &e;
        }
    }
    return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const Entry* e = FindEntry(section, key);
    return e != nullptr ? Unquote(e->value) : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const std::int64_t v = ReadInt64(section, key, def);
    // A number that does not fit is treated like a missing one instead of being cut: "3000000000"
    // lies above 2147483647 and gives def.
    if (v < INT32_MIN || v > INT32_MAX) {
        return def;
    }
    return static_cast<int>(v);
}

std::int64_t TIniFile::ReadInt64(const QString& section, const QString& key, std::int64_t def) const {
    const Entry* e = FindEntry(section, key);
    std::int64_t v = 0;
    if (e == nullptr || !ParseInt64(Unquote(e->value), v)) {
        return def;
    }
    return v;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    const Entry* e = FindEntry(section, key);
    if (e == nullptr) {
        return def;
    }
    const QString v = Unquote(e->value);
    if (v.isEmpty()) {
        return def;
    }
    // Only the first character counts: "0" and "01" are false, while "1" and any other text are
    // true. An empty value has already given def, like a missing key.
    return !v.startsWith(u'0');
}

bool TIniFile::Writable(const QString& section, const QString& key, const QString& value) {
    return SectionNameValid(section) && KeyNameValid(key) && !HasLineBreak(value);
}

void TIniFile::CheckWritable(const QString& section, const QString& key, const QString& value) const {
    if (!SectionNameValid(section) || !KeyNameValid(key)) {
        throw FileError(fileName_.toStdString(), "Der Name \"" + (section + u'/' + key).toStdString() +
                                                     "\" kann nicht in die Einstellungen geschrieben werden");
    }
    if (HasLineBreak(value)) {
        throw FileError(fileName_.toStdString(), "Der Wert von \"" + key.toStdString() +
                                                     "\" enthält einen Zeilenumbruch und wird nicht geschrieben");
    }
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // Checked before anything is touched, so a refused write leaves both memory and file as they
    // were.
    CheckWritable(section, key, value);
    WriteRaw(section, key, Quote(value));
}

void TIniFile::WriteQuotedString(const QString& section, const QString& key, const QString& value) {
    CheckWritable(section, key, value);
    // The quotes are added whatever the value holds, and Unquote later takes off just this pair.
    WriteRaw(section, key, u'"' + value + u'"');
}

void TIniFile::WriteRaw(const QString& section, const QString& key, const QString& stored) {
    Section* s = FindSection(section);
    if (s == nullptr) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    // An existing entry keeps its place and the spelling of its key. Changed runs even when the
    // value is the same, so outside a batch each call rewrites the file.
    for (Entry& e : s->entries) {
        if (!e.key.isEmpty() && SameName(e.key, key)) {
            e.value = stored;
            Changed();
            return;
        }
    }
    s->entries.push_back({key, stored});
    Changed();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteInt64(const QString& section, const QString& key, std::int64_t value) {
    WriteString(section, key, QString::number(static_cast<qlonglong>(value)));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return FindEntry(section, key) != nullptr;
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries) {
            if (!e.key.isEmpty()) {
                keys << e.key;
            }
        }
    }
    return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
    QStringList lines;
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries) {
            if (!e.key.isEmpty()) {
                lines << e.key + u'=' + Unquote(e.value);
            }
        }
    }
    return lines;
}

QStringList TIniFile::ReadSections() const {
    QStringList names;
    // Names come in file order, a repeated one each time it occurs; the preamble has no name and
    // is not listed.
    for (const Section& s : sections_) {
        names << s.name;
    }
    return names;
}

void TIniFile::EraseSection(const QString& section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if (SameName(it->name, section)) {
            // erase invalidates the iterator, so the loop must end here. When no section matches,
            // nothing is saved.
            sections_.erase(it);
            Changed();
            return;
        }
    }
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    Section* s = FindSection(section);
    if (s == nullptr) {
        return;
    }
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (!it->key.isEmpty() && SameName(it->key, key)) {
            // Only the entry goes: a section left without keys stays in the file, and
            // SectionExists still finds it.
            s->entries.erase(it);
            Changed();
            return;
        }
    }
}

} // namespace mirvalo
