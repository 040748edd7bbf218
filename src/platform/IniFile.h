#pragma once
// The settings file. Sections and keys keep their file order; names compare
// without regard to case; a value in double quotes reads back without them.
// Every write replaces the file atomically and is on disk when it returns.
// The file is written as UTF-8, so values with any letters round-trip; a file
// that is not UTF-8 (as the original platform wrote it) is read as Windows-1252.
// A write reads back as written: a value with a line break, or a section or key
// name the reader would take for something else, is refused with a FileError.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace mirvalo {

class TIniFile {
public:
    explicit TIniFile(QString fileName);

    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // An integer that is not a valid whole number reads as the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    std::int64_t ReadInt64(const QString& section, const QString& key, std::int64_t def) const;
    // False only for a value beginning with "0"; a missing or empty value gives the default.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    // Always encloses the value in double quotes (it reads back without them).
    void WriteQuotedString(const QString& section, const QString& key, const QString& value);
    // Whether WriteString would take this value and these names.
    static bool Writable(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteInt64(const QString& section, const QString& key, std::int64_t value);
    void WriteBool(const QString& section, const QString& key, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Key names of a section in file order.
    QStringList ReadSection(const QString& section) const;
    // "key=value" lines of a section in file order (values unquoted).
    QStringList ReadSectionValues(const QString& section) const;
    QStringList ReadSections() const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Several writes in one replacement of the file: BeginUpdate ... EndUpdate.
    void BeginUpdate() { ++batch_; }
    void EndUpdate();

    // The file's bytes as a write would make them, and the reverse: reading
    // bytes as if they were the file (checks of the format need no disk).
    QByteArray Content() const;
    void Parse(const QByteArray& bytes);

private:
    struct Entry {
        QString key;   // empty for a comment or blank line kept as it stands
        QString value; // raw text after '=' (trimmed), or the whole line for a comment
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    void Load();
    void CheckWritable(const QString& section, const QString& key, const QString& value) const;
    void Save();
    void Changed();
    void WriteRaw(const QString& section, const QString& key, const QString& stored);
    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    const Entry* FindEntry(const QString& section, const QString& key) const;

    QString fileName_;
    std::vector<Entry> preamble_; // lines before the first section
    std::vector<Section> sections_;
    int batch_ = 0;
    bool dirty_ = false;
};

} // namespace mirvalo
