/*
 * Translates appointments and contacts between database records and lines of text whose fields
 * each end with '|', and writes and reads whole files of such lines. On export, records are
 * scanned in file order, filtered, joined with their memos and appended to a block that goes into
 * a part file. On import, a line is cut into fields, which are checked and converted into a
 * record. The append and parse functions of a record type must agree on the field positions.
 * File-level functions return the number of records, or -1 with a German message in error.
 */
#include "store/ExportFormat.h"

#include "platform/Cp1252.h"
#include "platform/DataFile.h"
#include "platform/FileError.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"
#include "store/MemoIndex.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"

#include <QDir>
#include <QStringDecoder>
#include <array>
#include <charconv>
#include <cstring>

namespace mirvalo {

namespace {

// "¦", which stands in for a "|" inside a text.
constexpr char kBrokenBarCp1252 = '\xA6';
// SplitFields knows no escape, so a bar inside a text has to be replaced or it would shift the
// fields behind it. As UTF-8 the substitute takes two bytes, in the fields written as stored just
// one.
constexpr std::string_view kBrokenBarUtf8 = "\xC2\xA6";

// The UTF-8 form of every Windows-1252 byte, made once.
const std::array<std::string, 256>& Utf8Table() {
    // Filled on first use, after which a character costs a table lookup instead of a conversion
    // call.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            t[static_cast<std::size_t>(b)] = Cp1252ToUtf8(std::string_view(&c, 1));
        }
        return t;
    }();
    return table;
}

// A text written as UTF-8. In a memo every line break (CR LF, or a lone CR or LF)
// becomes 0x01 0x01; elsewhere a line break becomes a blank.
void AppendConverted(std::string& out, std::string_view text, bool memo) {
    // Plain stretches are copied in one piece when a special character or the end is reached. With
    // "a|b" the bar at index 1 appends "a" and the substitute and sets run to 2; the end appends
    // "b" and the closing '|'.
    const auto& utf8 = Utf8Table();
    std::size_t run = 0; // start of the plain characters not yet appended
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // ASCII is the same in Windows-1252 and UTF-8, so apart from the bar and line breaks it
        // can stay in the run.
        if (u < 0x80 && c != '|' && c != '\r' && c != '\n') {
            continue;
        }
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (c == '|') {
            out += kBrokenBarUtf8;
        } else if (c == '\r' || c == '\n') {
            // Without the pairing done below for memos, a CR LF in an ordinary text becomes two
            // blanks.
            if (!memo) {
                out += ' ';
                continue;
            }
            out += "\x01\x01";
            // CR LF counts as one break: the LF is skipped, and run moves past it so that it is
            // not copied with the next stretch.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                run = i + 1;
            }
        } else {
            out += utf8[u];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '|';
}

// A field written byte for byte (digits, times, dates, the cipher's symbols).
void AppendAsStored(std::string& out, std::string_view text) {
    // One byte in gives one byte out, so the length of the field is kept. Bytes from 0x80 up are
    // not converted, which means a line may hold bytes that are not valid UTF-8; the parsers take
    // these fields over without decoding them.
    for (const char c : text) {
        out += c == '|' ? kBrokenBarCp1252 : (c == '\r' || c == '\n') ? ' ' : c;
    }
    out += '|';
}

// The longest 64-bit number has 20 characters including its sign, so to_chars cannot run out of
// room and its error code needs no check.
void AppendNumber(std::string& out, std::int64_t value) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
    out += '|';
}

// A time without its leading and trailing blanks.
void AppendTime(std::string& out, std::string_view time) {
    // " 8:30" is written as "8:30" and a blank time as an empty field. FieldReader::Time restores
    // the five-character form on import.
    while (!time.empty() && time.front() == ' ') {
        time.remove_prefix(1);
    }
    while (!time.empty() && time.back() == ' ') {
        time.remove_suffix(1);
    }
    AppendAsStored(out, time);
}

// ---- reading -------------------------------------------------------------------

// The fields of a line; more than a line may have are counted but not kept.
struct Fields {
    // The views point into the line that was split, so that text must outlive them. Indexes are
    // not checked, and entries from count on may be left from an earlier split; callers check the
    // count before reading a field.
    static constexpr std::size_t kMax = 24;
    std::array<std::string_view, kMax> f;
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return f[i]; }
};

// A line with n bars gives n + 1 pieces: "1|2|" yields "1", "2" and an empty third. A properly
// closed line therefore ends in an empty piece, which CheckFieldCount looks for.
void SplitFields(std::string_view line, Fields& out) {
    out.count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        const std::string_view field =
            bar == std::string_view::npos ? line.substr(start) : line.substr(start, bar - start);
        if (out.count < Fields::kMax) {
            out.f[out.count] = field;
        }
        ++out.count;
        if (bar == std::string_view::npos) {
            return;
        }
        start = bar + 1;
    }
}

// Converts and checks single fields. Each check returns false on bad input, leaves its output as
// it was and puts the reason into the caller's string, so checks can be chained with && and the
// first failure is the one reported. The string is held by reference and must outlive the reader.
class FieldReader {
public:
    FieldReader(std::string& error) : error_(error) {}

    // Accepts one to nine digits and nothing else, no sign and no blanks. Nine digits give at most
    // 999999999, so neither the sum here nor a 32-bit target can overflow. Leading zeros are
    // allowed, and there is no lower limit: 0 passes, also for a day or month.
    bool Number(std::string_view field, const char* name, std::int64_t max, std::int64_t& value) {
        std::int64_t v = 0;
        if (field.empty() || field.size() > 9) {
            return Fail(name, field);
        }
        for (const char c : field) {
            if (c < '0' || c > '9') {
                return Fail(name, field);
            }
            v = v * 10 + (c - '0');
        }
        if (v > max) {
            return Fail(name, field);
        }
        value = v;
        return true;
    }
    // For the other integer types of the record fields. The inner call has a std::int64_t and so
    // picks the plain overload, not this template again. The cast is exact as long as max fits
    // into T.
    template <typename T> bool Number(std::string_view field, const char* name, std::int64_t max, T& out) {
        std::int64_t v = 0;
        if (!Number(field, name, max, v)) {
            return false;
        }
        out = static_cast<T>(v);
        return true;
    }

    // Empty, or "h:mm" / "hh:mm" of a time of day; right-aligned in five characters.
    bool Time(std::string_view field, const char* name, std::string& out) {
        // Five blanks are the record's form of no time, the counterpart of the empty field that
        // AppendTime writes.
        if (field.empty()) {
            out = "     ";
            return true;
        }
        const std::size_t colon = field.find(':');
        const auto digits = [](std::string_view s) {
            return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
        };
        // The colon may stand at index 1 or 2 with exactly two characters behind it: "8:30" has
        // its colon at 1 and length 4, while "8:5" and "123:00" are refused.
        if (colon == std::string_view::npos || colon < 1 || colon > 2 || field.size() != colon + 3 ||
            !digits(field.substr(0, colon)) || !digits(field.substr(colon + 1))) {
            return Fail(name, field);
        }
        int hours = 0;
        int minutes = 0;
        // The results need no check, since both parts are known to be one or two digits.
        std::from_chars(field.data(), field.data() + colon, hours);
        std::from_chars(field.data() + colon + 1, field.data() + field.size(), minutes);
        if (hours > 23 || minutes > 59) {
            return Fail(name, field);
        }
        // "8:30" becomes " 8:30". The length test above limits the field to five characters, so
        // the subtraction cannot go below zero.
        out = std::string(5 - field.size(), ' ') + std::string(field);
        return true;
    }

    // The empty field is refused first, because front() needs at least one character.
    bool Char(std::string_view field, const char* name, std::string_view allowed, char& out) {
        if (field.empty() || allowed.find(field.front()) == std::string_view::npos) {
            return Fail(name, field);
        }
        out = field.front();
        return true;
    }

    // A converted text: it must be valid UTF-8; in a memo 0x01 0x01 becomes CR LF.
    bool Text(std::string_view field, const char* name, bool memo, std::string& out) {
        // Pure ASCII needs no decoding, which spares most digits-and-letters fields the way
        // through QString.
        bool ascii = true;
        for (const char c : field) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            out.assign(field);
        } else {
            // Stateless makes a sequence cut off at the end of the field an error; otherwise the
            // decoder would hold it back and wait for more bytes.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(QByteArrayView(field.data(), static_cast<qsizetype>(field.size())));
            if (decoder.hasError()) {
                error_ = std::string("kein gültiges UTF-8 im Feld ") + name;
                return false;
            }
            out = ToCp1252(text);
        }
        if (memo) {
            out = StoredToMemo(out);
        }
        return true;
    }

private:
    // Returns false in every case, so that a check can report and leave in one statement.
    bool Fail(const char* name, std::string_view field) {
        error_ = std::string("ungültiger Wert im Feld ") + name + ": \"" + Readable(field) + "\"";
        return false;
    }

    // The start of a field as the user would see it in an editor: UTF-8 as such
    // (Windows-1252 when it is none), control characters as <0x..>.
    static std::string Readable(std::string_view field) {
        const QByteArrayView bytes(field.data(), static_cast<qsizetype>(field.size()));
        // ConvertInitialBom keeps a byte-order mark at the start as a character; the loop below
        // then shows it as <0xfeff> instead of it vanishing from the message.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) {
            text = QString::fromStdString(Cp1252ToUtf8(field));
        }
        QString shown;
        // Limited to 40 UTF-16 units to keep the message short. The byte 0x01 appears as <0x01>,
        // padded to two hex digits.
        for (const QChar c : text.left(40)) {
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
                shown += QStringLiteral("<0x%1>").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            } else {
                shown += c;
            }
        }
        return shown.toStdString();
    }

    std::string& error_;
};

// expected includes the empty piece behind the last bar. If three pieces are expected, "a|b" is
// reported as 1 instead of 2 fields. "a|b|c" has the right count but lacks its closing bar, which
// the last piece not being empty gives away; the hint in brackets explains that case.
bool CheckFieldCount(const Fields& fields, std::size_t expected, std::string& error) {
    if (fields.count != expected || !fields[expected - 1].empty()) {
        error = std::to_string(fields.count - 1) + " statt " + std::to_string(expected - 1) +
                " Felder (jedes Feld endet mit \"|\")";
        return false;
    }
    return true;
}

// The whole file; false with a reason when it is missing, unreadable or no plain file.
bool ReadWholeFile(const std::string& path, std::string& content, std::string& error) {
    if (!FileExists(path)) {
        error = "Die Datei \"" + path + "\" fehlt.";
        return false;
    }
    try {
        DataFile file;
        file.Open(path, DataFile::Mode::ReadOnly);
        const std::int64_t size = file.Size();
        content.resize(static_cast<std::size_t>(size));
        file.ReadExactlyAt(0, content.data(), content.size());
    } catch (const FileError& e) {
        error = e.GermanMessage();
        return false;
    }
    return true;
}

// All or nothing: the first faulty line empties records and returns -1 with the file name and line
// number in error. A file without any records is no fault and returns 0. The lines handed to parse
// are views into content, so parse must copy what it wants to keep.
template <typename Rec, typename Parse>
int ReadExportFile(const std::string& path, std::vector<Rec>& records, std::string& error, Parse&& parse) {
    records.clear();
    std::string content;
    if (!ReadWholeFile(path, content, error)) {
        return -1;
    }
    std::string_view all(content);
    // An editor may put a byte-order mark before the first line.
    if (all.starts_with("\xEF\xBB\xBF")) {
        all.remove_prefix(3);
    }
    const std::string fileName = QDir(QString::fromStdString(path)).dirName().toStdString();
    std::size_t lines = 0;
    // Counts the line ends so that records is allocated once; one more is reserved for a last line
    // without an end.
    for (const char* p = all.data(); (p = static_cast<const char*>(std::memchr(p, '\n', all.data() + all.size() - p)));
         ++p) {
        ++lines;
    }
    records.reserve(lines + 1);
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < all.size()) {
        ++lineNo;
        std::size_t end = all.find('\n', pos);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = all.substr(pos); // a last line without line end
            // Puts pos one past the end below, which finishes the loop.
            end = all.size();
        } else {
            line = all.substr(pos, end - pos);
            // The emptiness test guards back(). A line consisting of LF alone is refused as well,
            // as it has no CR.
            if (line.empty() || line.back() != '\r') {
                error = fileName + ", Zeile " + std::to_string(lineNo) + ": Zeilenende ohne CR";
                records.clear();
                return -1;
            }
            line.remove_suffix(1);
        }
        pos = end + 1;
        // Blank lines are passed over but still counted, so the number in a message matches what
        // an editor shows.
        if (line.empty()) {
            continue;
        }
        std::string reason;
        if (line.find('\r') != std::string_view::npos) {
            reason = "CR mitten in der Zeile";
        } else {
            // The record is parsed in place at the end of the vector. The return value is not
            // looked at; an empty reason means success, so a parse function has to set one
            // whenever it fails. The half-filled record then goes with the clear below.
            parse(line, records.emplace_back(), reason);
        }
        if (!reason.empty()) {
            error = fileName + ", Zeile " + std::to_string(lineNo) + ": " + reason;
            records.clear();
            return -1;
        }
    }
    return static_cast<int>(records.size());
}

// Writes the lines that fill appends, in blocks, into a part file and finishes
// it. fill gets add(fn): fn appends one line to the string it is given.
template <typename Fill> int WriteExportFile(PartFile& out, std::string& error, Fill&& fill) {
    // Covers fill as well as the writing: a FileError thrown during the database scan also ends up
    // as the message and -1.
    try {
        std::string block;
        int count = 0;
        fill([&](auto&& appendLine) {
            appendLine(block);
            ++count;
            // Lines are collected up to about 1 MiB to save write calls. The size is checked after
            // a whole line, so a block may exceed the mark by part of a line.
            if (block.size() >= (1u << 20)) {
                out.Write(block);
                block.clear();
            }
        });
        out.Write(block);
        // Finish ends the writing but does not rename the file into place; that takes a Commit,
        // which is left to the owner of the part file.
        out.Finish();
        return count;
    } catch (const FileError& e) {
        error = e.GermanMessage();
        return -1;
    }
}

} // namespace

// ---- lines ---------------------------------------------------------------------

std::string FormatAppointmentLine(const TKalRec& r) {
    std::string out;
    AppendAppointmentLine(out, r);
    return out;
}

// The order of the calls is the file format. ParseAppointmentLine addresses the 20 fields by
// position, for example f[16] for Secret and f[18] for AckDate, so a change here needs the same
// change there, in kAppointmentFields and in SameExportContent.
void AppendAppointmentLine(std::string& out, const TKalRec& r) {
    AppendNumber(out, r.Day);
    AppendNumber(out, r.Month);
    AppendNumber(out, r.Year);
    AppendTime(out, r.Time);
    AppendNumber(out, r.EndDay);
    AppendNumber(out, r.EndMonth);
    AppendNumber(out, r.EndYear);
    AppendTime(out, r.EndTime);
    AppendNumber(out, r.RemindBefore);
    AppendNumber(out, r.RemindAfter);
    AppendAsStored(out, std::string_view(&r.State, 1));
    AppendAsStored(out, std::string_view(&r.Period, 1));
    AppendConverted(out, r.Text, false);
    AppendConverted(out, r.Memo, true);
    AppendNumber(out, r.KontId);
    AppendNumber(out, r.KalId);
    AppendAsStored(out, r.Secret);
    AppendConverted(out, r.Owner, false);
    AppendAsStored(out, r.AckDate);
    AppendConverted(out, r.Modifier, false);
    out += "\r\n";
}

std::string FormatContactLine(const TKontakteRec& r) {
    std::string out;
    AppendContactLine(out, r);
    return out;
}

// The 17 fields do not follow a grouping by kind: MobilBeruf, FaxBeruf and State stand behind
// KontId at positions 14 to 16, away from the other numbers. ParseContactLine depends on exactly
// this order.
void AppendContactLine(std::string& out, const TKontakteRec& r) {
    AppendConverted(out, r.Name, false);
    AppendConverted(out, r.Vorname, false);
    AppendConverted(out, r.Strasse, false);
    AppendAsStored(out, r.Plz);
    AppendConverted(out, r.Ort, false);
    AppendConverted(out, r.Kategorie, false);
    AppendAsStored(out, r.TelePriv);
    AppendAsStored(out, r.TeleBeruf);
    AppendAsStored(out, r.MobilPriv);
    AppendAsStored(out, r.FaxPriv);
    AppendConverted(out, r.EMail, false);
    AppendConverted(out, r.Site, false);
    AppendConverted(out, r.Memo, true);
    AppendNumber(out, r.KontId);
    AppendAsStored(out, r.MobilBeruf);
    AppendAsStored(out, r.FaxBeruf);
    AppendAsStored(out, std::string_view(&r.State, 1));
    out += "\r\n";
}

// Reads the format of AppendAppointmentLine. Numbers, State, Period and Memo go straight into r,
// the other checked fields through locals that are assigned after the last check. On failure r may
// therefore be partly changed and should be dropped, as ReadExportFile does.
bool ParseAppointmentLine(std::string_view line, TKalRec& r, std::string& error) {
    Fields f;
    SplitFields(line, f);
    if (!CheckFieldCount(f, kAppointmentFields, error)) {
        return false;
    }
    FieldReader read(error);
    std::string time;
    std::string endTime;
    std::string text;
    std::string owner;
    std::string modifier;
    const bool ok = read.Number(f[0], "Tag", 31, r.Day) && read.Number(f[1], "Monat", 12, r.Month) &&
                    read.Number(f[2], "Jahr", 9999, r.Year) && read.Time(f[3], "Uhrzeit", time) &&
                    read.Number(f[4], "Ende-Tag", 31, r.EndDay) && read.Number(f[5], "Ende-Monat", 12, r.EndMonth) &&
                    read.Number(f[6], "Ende-Jahr", 9999, r.EndYear) && read.Time(f[7], "Ende-Uhrzeit", endTime) &&
                    read.Number(f[8], "Tage vorher", kMaxRemindDays, r.RemindBefore) &&
                    read.Number(f[9], "Tage nachher", kMaxRemindDays, r.RemindAfter) &&
                    read.Char(f[10], "Status", "AQL", r.State) && read.Char(f[11], "Periode", "EMJ", r.Period) &&
                    read.Text(f[12], "Text", false, text) && read.Text(f[13], "Memo", true, r.Memo) &&
                    read.Number(f[14], "KontId", kMaxId, r.KontId) && read.Number(f[15], "KalId", kMaxId, r.KalId) &&
                    read.Text(f[17], "Besitzer", false, owner) && read.Text(f[19], "Veränderer", false, modifier);
    if (!ok) {
        return false;
    }
    r.Time = time;
    r.EndTime = endTime;
    r.Text = text;
    // Secret and AckDate are taken byte for byte and without a check, matching AppendAsStored on
    // the writing side.
    r.Secret = f[16];
    r.Owner = owner;
    r.AckDate = f[18];
    r.Modifier = modifier;
    // These two are not in the file and are derived from the start date.
    r.ShowMonth = r.Month;
    r.ShowYear = r.Year;
    return true;
}

// The contact counterpart, with the same rule: after a failure r may already hold a new Memo and
// is not to be used.
bool ParseContactLine(std::string_view line, TKontakteRec& r, std::string& error) {
    Fields f;
    SplitFields(line, f);
    if (!CheckFieldCount(f, kContactFields, error)) {
        return false;
    }
    FieldReader read(error);
    // Positions in t follow the order of the checks, not of the fields: t[3] is Ort from f[4],
    // because f[3], the Plz, is copied unchecked.
    std::string t[9];
    const bool ok = read.Text(f[0], "Name", false, t[0]) && read.Text(f[1], "Vorname", false, t[1]) &&
                    read.Text(f[2], "Straße", false, t[2]) && read.Text(f[4], "Ort", false, t[3]) &&
                    read.Text(f[5], "Kategorie", false, t[4]) && read.Text(f[10], "E-Mail", false, t[5]) &&
                    read.Text(f[11], "Internet", false, t[6]) && read.Text(f[12], "Memo", true, r.Memo) &&
                    read.Number(f[13], "KontId", kMaxId, r.KontId);
    if (!ok) {
        return false;
    }
    r.Name = t[0];
    r.Vorname = t[1];
    r.Strasse = t[2];
    r.Plz = f[3];
    r.Ort = t[3];
    r.Kategorie = t[4];
    r.TelePriv = f[6];
    r.TeleBeruf = f[7];
    r.MobilPriv = f[8];
    r.FaxPriv = f[9];
    r.EMail = t[5];
    r.Site = t[6];
    r.MobilBeruf = f[14];
    r.FaxBeruf = f[15];
    // An empty field counts as state 'A'; the test is also needed because front() of an empty view
    // is undefined.
    r.State = f[16].empty() ? 'A' : f[16].front();
    return true;
}

// ---- files ---------------------------------------------------------------------

namespace {

// Every record from record 1 on, or a file error: a scan that ends early (the file
// shrank, a read failed) must not pass as a complete export.
// Kept from one export to the next, so a large export does not fault in fresh
// memory for its memo table and scan buffer every time.
MemoIndex& ExportMemos() {
    static MemoIndex memos;
    return memos;
}

// Slot 0 is not a record, hence the minus one: 1000 bytes at a record length of 100 mean nine
// records. The size is taken before the scan, so records appended meanwhile may raise seen above
// expected; just a shortfall is an error.
template <typename Fn> void ScanAll(const DataFile& file, int recLen, Fn&& fn) {
    const std::int64_t expected = file.Size() / recLen - 1;
    // Kept between calls. As this is a template, there is one buffer for each callback type, so
    // the memo scan and the writing scan of WriteRecords do not share one.
    static std::vector<char> buffer;
    std::int64_t seen = 0;
    ScanRecords(file, recLen, buffer, [&](std::int32_t recNo, const char* line) {
        ++seen;
        fn(recNo, line);
    });
    if (seen < expected) {
        throw FileError(file.Path(), "Lesefehler: Dateiende vorzeitig erreicht");
    }
}

} // namespace

namespace {

// The writer of both files: every record of file in file order, those that keep
// accepts, each with its memo. Memo chains come from one pass over memo.db: all
// of them (appointments), or only those the records name (contacts, of which
// few have memos).
template <typename Rec, typename Parse, typename Keep, typename Append>
int WriteRecords(TDataBase& db, const DataFile& file, int recLen, int memoColumn, bool allMemos, PartFile& out,
                 std::string& error, std::vector<Rec>* written, Parse&& parse, Keep&& keep, Append&& append) {
    if (!db.IsOpen()) {
        error = "Die Datenbank ist nicht geöffnet.";
        return -1;
    }
    // The scans run inside this callback so that WriteExportFile catches their errors too.
    return WriteExportFile(out, error, [&](auto&& addLine) {
        MemoIndex& memos = ExportMemos();
        // The index outlives a single export, so it is reset before this one fills it.
        memos.Reset();
        // Contacts are scanned twice: first to name the memos wanted, then, after Load has gone
        // through the memo file, to write the lines. The names must be given before Load.
        if (!allMemos) {
            memos.Want(0); // none but those named below, even when no record has a memo
            ScanAll(file, recLen,
                    [&](std::int32_t, const char* line) { memos.Want(NumberColumn<6>(line + memoColumn)); });
        }
        memos.Load(db.MemoFile(), db.ScanBuffer());
        Rec rec;
        ScanAll(file, recLen, [&](std::int32_t recNo, const char* line) {
            parse(line, rec);
            rec.RecNo = recNo;
            // The filter needs the parsed State. A record it refuses is neither counted nor added
            // to written.
            if (!keep(rec)) {
                return;
            }
            // Without a memo id, Memo stays as parse left it. rec itself is reused for the whole
            // scan.
            if (rec.MemoId > 0) {
                rec.Memo.assign(memos.Memo(rec.MemoId));
            }
            addLine([&](std::string& out) { append(out, rec); });
            // Added as soon as the line is in the block, possibly before it reaches the part file;
            // after a return of -1 the list may thus hold records that were not written. Earlier
            // contents are not cleared.
            if (written != nullptr) {
                written->push_back(rec);
            }
        });
    });
}

} // namespace

// Outside ExportMode::All, records with State 'L' are left out, while 'A' and 'Q' stay. The part
// file is finished here but not committed, so the caller decides whether it takes its final name.
int WriteAppointmentExport(TDataBase& db, PartFile& out, ExportMode mode, std::string& error,
                           std::vector<TKalRec>* written) {
    return WriteRecords(
        db, db.KalFile(), kKalRecLen, kal_col::MemoId, true, out, error, written, ParseKalRecord,
        [mode](const TKalRec& r) { return mode == ExportMode::All || r.State != 'L'; }, AppendAppointmentLine);
}

int WriteContactExport(TDataBase& db, PartFile& out, ExportMode mode, std::string& error,
                       std::vector<TKontakteRec>* written) {
    // Stricter than for appointments: outside ExportMode::All, a contact with any state but 'A' is
    // dropped.
    return WriteRecords(
        db, db.KontFile(), kKontRecLen, kont_col::MemoId, false, out, error, written, ParseKontRecord,
        [mode](const TKontakteRec& r) { return mode == ExportMode::All || r.State == 'A'; }, AppendContactLine);
}

namespace {

// One file written through its part file and renamed into place.
template <typename Write> int WriteOneExport(const std::string& path, std::string& error, Write&& write) {
    // A second catch beside the one in WriteExportFile, since creating the part file and
    // committing it can fail too.
    try {
        PartFile out(path);
        const int count = write(out);
        // A failed export is not committed, so a file already at path is not replaced by a partial
        // one. A count of 0 is a success and does produce a file.
        if (count >= 0) {
            out.Commit();
        }
        return count;
    } catch (const FileError& e) {
        error = e.GermanMessage();
        return -1;
    }
}

} // namespace

int WriteAppointmentExport(TDataBase& db, const std::string& path, ExportMode mode, std::string& error,
                           std::vector<TKalRec>* written) {
    return WriteOneExport(path, error,
                          [&](PartFile& out) { return WriteAppointmentExport(db, out, mode, error, written); });
}

int WriteContactExport(TDataBase& db, const std::string& path, ExportMode mode, std::string& error,
                       std::vector<TKontakteRec>* written) {
    return WriteOneExport(path, error,
                          [&](PartFile& out) { return WriteContactExport(db, out, mode, error, written); });
}

int ReadAppointmentExport(const std::string& path, std::vector<TKalRec>& records, std::string& error) {
    return ReadExportFile(path, records, error, ParseAppointmentLine);
}

int ReadContactExport(const std::string& path, std::vector<TKontakteRec>& records, std::string& error) {
    return ReadExportFile(path, records, error, ParseContactLine);
}

std::string FindFileIgnoringCase(const std::string& folder, const std::string& name) {
    const std::string exact = IncludeTrailingSeparator(folder) + name;
    // An exact match wins at once, even if other names differ from it just in case.
    if (FileExists(exact)) {
        return exact;
    }
    const QDir dir(QString::fromStdString(folder));
    const QString wanted = QString::fromStdString(name);
    QString found;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
            // Two candidates make the choice ambiguous: with "KALENDER.TXT" and "Kalender.txt"
            // present, a search for "kalender.txt" returns an empty string instead of whichever is
            // listed first.
            if (!found.isEmpty()) {
                return {};
            }
            found = entry;
        }
    }
    return found.isEmpty() ? std::string() : IncludeTrailingSeparator(folder) + found.toStdString();
}

// Compares the 20 fields an export line carries. RecNo, MemoId, ShowMonth and ShowYear are left
// out, as they do not come from the line. Times are compared as text, so " 8:30" and "8:30"
// differ; the padding done by FieldReader::Time matters here.
bool SameExportContent(const TKalRec& a, const TKalRec& b) {
    return a.Day == b.Day && a.Month == b.Month && a.Year == b.Year && a.Time == b.Time && a.EndDay == b.EndDay &&
           a.EndMonth == b.EndMonth && a.EndYear == b.EndYear && a.EndTime == b.EndTime &&
           a.RemindBefore == b.RemindBefore && a.RemindAfter == b.RemindAfter && a.State == b.State &&
           a.Period == b.Period && a.Text == b.Text && a.Memo == b.Memo && a.KontId == b.KontId && a.KalId == b.KalId &&
           a.Secret == b.Secret && a.Owner == b.Owner && a.AckDate == b.AckDate && a.Modifier == b.Modifier;
}

// Covers the 17 fields of a contact line, again without RecNo and MemoId. A field added to the
// line has to be added here as well, or a difference in it would go unnoticed.
bool SameExportContent(const TKontakteRec& a, const TKontakteRec& b) {
    return a.Name == b.Name && a.Vorname == b.Vorname && a.Strasse == b.Strasse && a.Plz == b.Plz && a.Ort == b.Ort &&
           a.Kategorie == b.Kategorie && a.TelePriv == b.TelePriv && a.TeleBeruf == b.TeleBeruf &&
           a.MobilPriv == b.MobilPriv && a.MobilBeruf == b.MobilBeruf && a.FaxPriv == b.FaxPriv &&
           a.FaxBeruf == b.FaxBeruf && a.EMail == b.EMail && a.Site == b.Site && a.State == b.State &&
           a.Memo == b.Memo && a.KontId == b.KontId;
}

} // namespace mirvalo
