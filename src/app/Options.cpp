/*
 * Moves the options between the settings file, the dialog's texts and the running program's
 * settings. ReadOptionValues builds the set the dialog opens with; on OK the typed set is checked
 * by TooManyRemindDays, put in order by NormalizedOptionValues against the opened set, written by
 * WriteOptionValues and partly taken over by ApplyOptionValues. Counts stay texts until
 * MaskedNumber turns them into numbers, so the check has to run on the typed set before anything
 * is stored.
 */
#include "app/Options.h"

#include "platform/Cp1252.h"
#include "platform/RecordText.h"

#include <QFileInfo>

namespace mirvalo {

namespace {

// Section names shared by reading and writing, so that a key is looked up where it was written.
const QString kDefaults = QStringLiteral("Defaults");
const QString kBesond = QStringLiteral("BesondReminder");
const QString kSafety = QStringLiteral("Safety");
const QString kPrinter = QStringLiteral("Printer");

// A stored count as its field shows it: the default when the field's digits
// cannot hold it.
QString CountText(const TIniFile& ini, const QString& section, const QString& key, const QString& def, int digits) {
    const QString raw = ini.ReadString(section, key, def).trimmed();
    bool ok = false;
    const int n = raw.toInt(&ok);
    // The length is measured on the plain number, not on the stored text: with three digits "007"
    // passes as "7", while "1000" and "-1" give the default.
    if (!ok || n < 0 || QString::number(n).size() > digits) {
        return def;
    }
    return QString::number(n);
}

// Drops leading zeros and blanks: "007" becomes "7", and an empty text becomes "0".
QString PlainNumber(const QString& text) {
    return QString::number(MaskedNumber(text));
}

} // namespace

// The count fields are filled twice: first with the running program's numbers, then from the file,
// where the first value serves as the default handed to CountText. The order of the two groups
// therefore matters.
OptionValues ReadOptionValues(const TIniFile& ini, const TProgramSettings& current, const std::string& dbPath) {
    OptionValues v;
    // A key the file lacks shows the value the program uses for it, so that OK on an
    // untouched dialog changes nothing the program does.
    v.month_count_start = QString::number(current.month_count_start);
    v.remind_vor = QString::number(current.remind_vor);
    v.remind_nach = QString::number(current.remind_nach);
    v.besond_remind_vor = QString::number(current.besond_remind_vor);
    v.besond_remind_nach = QString::number(current.besond_remind_nach);
    v.month_count = QString::number(current.month_count);
    v.db_path = ini.ReadString(kDefaults, QStringLiteral("db_path"), QString::fromStdString(dbPath));
    v.start_kalender = ini.ReadBool(kDefaults, QStringLiteral("start_kalender"), true);
    // The month counts have one digit, so a stored "12" shows the running value instead; the
    // reminder counts below have three.
    v.month_count_start = CountText(ini, kDefaults, QStringLiteral("month_count_start"), v.month_count_start, 1);
    v.start_reminder = ini.ReadBool(kDefaults, QStringLiteral("start_reminder"), false);
    v.remind_vor = CountText(ini, kDefaults, QStringLiteral("remind_vor"), v.remind_vor, 3);
    v.remind_nach = CountText(ini, kDefaults, QStringLiteral("remind_nach"), v.remind_nach, 3);
    v.besondremind = ini.ReadBool(kBesond, QStringLiteral("besondremind"), true);
    v.besond_remind_vor = CountText(ini, kBesond, QStringLiteral("besond_remind_vor"), v.besond_remind_vor, 3);
    v.besond_remind_nach = CountText(ini, kBesond, QStringLiteral("besond_remind_nach"), v.besond_remind_nach, 3);
    v.desktop_notification = ini.ReadBool(kDefaults, QStringLiteral("desktop_notification"), true);
    v.Encrypt_Default = ini.ReadBool(kSafety, QStringLiteral("Encrypt_Default"), false);
    v.Save_Path = ini.ReadString(kSafety, QStringLiteral("Save_Path"), QString::fromStdString(current.Save_Path));
    v.PrintFileName =
        ini.ReadString(kPrinter, QStringLiteral("PrintFileName"), QString::fromStdString(current.PrintFileName));
    v.month_count = CountText(ini, kDefaults, QStringLiteral("month_count"), v.month_count, 1);
    // Cleaned first and cut afterwards, so the limit of 20 counts the characters that remain.
    v.user_name = CleanRecordText(ini.ReadString(kDefaults, QStringLiteral("user_name"), FromCp1252(current.user_name)),
                                  TextLines::Single)
                      .left(kUserNameMax);
    v.today_steady = ini.ReadBool(kDefaults, QStringLiteral("today_steady"), false);
    return v;
}

// The first field over the limit wins. With "3" and "1000" in the first two fields the loop stops
// at i = 1 and returns 2; BitBtnOKClick subtracts 1 again to find the edit field.
int TooManyRemindDays(const OptionValues& v) {
    const QString* fields[] = {&v.remind_vor, &v.remind_nach, &v.besond_remind_vor, &v.besond_remind_nach};
    for (int i = 0; i < 4; ++i) {
        if (MaskedNumber(*fields[i]) > kRemindDaysMax) {
            return i + 1;
        }
    }
    return 0;
}

// Starts from a copy of the typed values, so paths and switches pass through unchanged.
OptionValues NormalizedOptionValues(const OptionValues& typed, const OptionValues& opened) {
    OptionValues v = typed;
    // An emptied field with "3" at opening gives "3" again, but a typed "0" is no empty text and
    // stays "0".
    const auto count = [](const QString& text, const QString& old) {
        return text.trimmed().isEmpty() ? PlainNumber(old) : PlainNumber(text);
    };
    v.month_count_start = count(typed.month_count_start, opened.month_count_start);
    v.month_count = count(typed.month_count, opened.month_count);
    // Unlike the month counts, an emptied reminder count is not restored from the opened values
    // but becomes "0".
    v.remind_vor = PlainNumber(typed.remind_vor);
    v.remind_nach = PlainNumber(typed.remind_nach);
    v.besond_remind_vor = PlainNumber(typed.besond_remind_vor);
    v.besond_remind_nach = PlainNumber(typed.besond_remind_nach);
    v.user_name = CleanRecordText(typed.user_name, TextLines::Single).left(kUserNameMax);
    return v;
}

void WriteOptionValues(TIniFile& ini, const OptionValues& v) {
    // Keep each write between BeginUpdate and EndUpdate, or it falls out of the single replacement
    // of the file.
    ini.BeginUpdate();
    ini.WriteString(kDefaults, QStringLiteral("db_path"), v.db_path);
    ini.WriteBool(kDefaults, QStringLiteral("start_kalender"), v.start_kalender);
    ini.WriteString(kDefaults, QStringLiteral("month_count_start"), v.month_count_start);
    ini.WriteString(kDefaults, QStringLiteral("remind_vor"), v.remind_vor);
    ini.WriteString(kDefaults, QStringLiteral("remind_nach"), v.remind_nach);
    ini.WriteBool(kDefaults, QStringLiteral("start_reminder"), v.start_reminder);
    ini.WriteString(kDefaults, QStringLiteral("month_count"), v.month_count);
    ini.WriteString(kDefaults, QStringLiteral("user_name"), v.user_name);
    // The steady mark of today is ours alone: the key is written only once it was
    // chosen, so a file that never had it is written as before.
    if (v.today_steady || ini.ValueExists(kDefaults, QStringLiteral("today_steady"))) {
        // Once the key exists, false is written as well; otherwise an old true would survive
        // switching the mark off.
        ini.WriteBool(kDefaults, QStringLiteral("today_steady"), v.today_steady);
    }
    ini.WriteBool(kBesond, QStringLiteral("besondremind"), v.besondremind);
    ini.WriteString(kBesond, QStringLiteral("besond_remind_vor"), v.besond_remind_vor);
    ini.WriteString(kBesond, QStringLiteral("besond_remind_nach"), v.besond_remind_nach);
    ini.WriteBool(kSafety, QStringLiteral("Encrypt_Default"), v.Encrypt_Default);
    ini.WriteString(kSafety, QStringLiteral("Save_Path"), v.Save_Path);
    ini.WriteString(kPrinter, QStringLiteral("PrintFileName"), v.PrintFileName);
    // Not one of the dialog's original keys: written after them, and only once it
    // was switched off, so a file that never saw the switch keeps its keys as they were.
    if (!v.desktop_notification || ini.ValueExists(kDefaults, QStringLiteral("desktop_notification"))) {
        // The default when reading is true, so a missing key already means switched on and need
        // not be written.
        ini.WriteBool(kDefaults, QStringLiteral("desktop_notification"), v.desktop_notification);
    }
    ini.EndUpdate();
}

// Turns the texts back into the types the program works with. The database path, the two start
// switches and the start month count are not copied.
void ApplyOptionValues(TProgramSettings& s, const OptionValues& v) {
    s.remind_vor = MaskedNumber(v.remind_vor);
    s.remind_nach = MaskedNumber(v.remind_nach);
    s.month_count = MaskedNumber(v.month_count);
    // The settings keep the name in the Cp1252 code page; ReadOptionValues converts it the other
    // way.
    s.user_name = ToCp1252(v.user_name);
    s.besondremind = v.besondremind;
    s.besond_remind_vor = MaskedNumber(v.besond_remind_vor);
    s.besond_remind_nach = MaskedNumber(v.besond_remind_nach);
    s.desktop_notification = v.desktop_notification;
    s.Encrypt_Default = v.Encrypt_Default;
    // The paths pass through their own setting functions here, while the file receives the texts
    // as the dialog showed them.
    s.Save_Path = BackupFolderSetting(v.Save_Path);
    s.PrintFileName = PrintFileSetting(v.PrintFileName);
    s.today_steady = v.today_steady;
}

int MaskedNumber(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // toInt also fails on an empty text and on a number too large for int, so both give 0 like any
    // other unreadable text.
    return ok ? n : 0;
}

bool PrintFileNameAccepted(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // "Liste.TXT" passes; "liste.2.txt" has two full stops and fails. The size test turns away a
    // bare ".txt", which has one full stop and the right ending but no name before it.
    return name.count(u'.') == 1 && name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) && name.size() > 4;
}

} // namespace mirvalo
