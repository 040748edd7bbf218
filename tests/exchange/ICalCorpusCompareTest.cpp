// Every file of the iCalendar corpus, read by the import and by an independent
// reader (python3-icalendar with python3-recurring-ical-events, through
// ics_occurrences.py): the appointments the import would store (date, start
// time in Europe/Berlin, end, text) equal the occurrences the other reader
// finds in the years kFirstYear to kLastYear.
//
// Deliberate differences, and only these, are allowed:
// - An endless plain monthly or yearly series is one periodic record without
//   an end date; it stands for every occurrence the reference lists with the
//   same day (and month), times (give or take the hour where the series'
//   zone changes its clock on other days than Berlin) and text. Such a record
//   cannot leave out single dates, so EXDATEs of it are not compared.
// - A series cut at kMaxOccurrences: the reference's later dates are not
//   compared.
// - Texts pass the records' code page (Windows-1252) on both sides: what it
//   cannot hold is left out of either (the import marks such rows).
// - Events the reference cannot read (it names them in SKIP lines: missing
//   DTSTART, durations such as "-P1W6DT15H" that RFC 5545 3.3.6 allows, UNTIL
//   beside a zoned start) are not compared.
// - A moved occurrence without SUMMARY keeps the series' text (the script does
//   the same; the reference alone would leave it empty).
// - An end equal to the start is no end, on both sides (the reference gives
//   every occurrence an end).
// - The reference lists an occurrence twice where a RECURRENCE-ID written as a
//   date-time moves one of an all-day series; an occurrence is one per UID and
//   time (RFC 5545 3.8.4.4), so its repeats are taken once.
// - The reference is given the file with two things it would misread written
//   the way it understands them: TZIDs behind libical's prefixes
//   ("/freeassociation.sourceforge.net/", "/softwarestudio.org/Olson_.../")
//   as their IANA ids, and no blanks at line ends (the import ignores them;
//   the reference drops a rule "BYDAY=1MO " with one).
// - The reference reads the file without x_wr_timezone's rewriting of every
//   time into the zone of the non-standard X-WR-TIMEZONE.
// - The cases of kWhereTheReferenceErrs below.
#include "exchange/ICalImport.h"
#include "exchange/ICalReader.h"
#include "platform/Cp1252.h"
#include "platform/RecordText.h"
#include "support/CoreShared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace mirvalo;

namespace {

constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2037;
const char* const kPython = "/usr/bin/python3";

// Where the reference is wrong, or reads what RFC 5545 leaves open another way.
struct Difference {
    const char* file;
    const char* date; // a row of this date (and text) that only one side has; empty: none
    const char* text;
    bool importHasIt; // the row is the import's (else the reference's)
    bool datesOnly;   // the file is compared by date and text only
    const char* why;
};
const Difference kWhereTheReferenceErrs[] = {
    {"ical4j__Christian32Holidays.ics", "28.11.2004", "Feast of Christ the King", false, false,
     "DTSTART 31.10.2004 does not match BYDAY=4SU;BYMONTH=11 but is the first occurrence and counts towards "
     "COUNT=1 (RFC 5545 3.3.10); the reference adds COUNT dates of the rule on top of it"},
    {"collective-icalendar__event_with_recurrence.ics", "", "", false, true,
     "a floating DTSTART is local time (RFC 5545 3.3.5, form 1); the reference makes it UTC because its "
     "EXDATEs are UTC, which moves every time by the offset"},
    {"node-ical__Office-2012-owa.ics", "", "", false, true,
     "TZIDs that are Outlook display names (\"(UTC-05:00) Eastern Time (US & Canada)\"): the import knows the "
     "zone, the reference keeps the times as written (RFC 5545 3.2.19 leaves the TZID text to the producer)"},
    {"ics-parser__ICal.ics", "", "", false, true, "as above: an Outlook display name as TZID"},
    {"node-ical__Office-2012-owa.ics", "28.10.2020", "TEST Syd", true, true,
     "events without UID are each their own event; the reference takes all of them for one series and keeps "
     "one event per day (UID is required, RFC 5545 3.8.4.7, but its lack makes no two events one)"},
    {"node-ical__Office-2012-owa.ics", "02.11.2020", "TEST 3", true, true, "as above"},
    {"ical.js__google_birthday.ics", "10.12.2012", "PErson #2's birthday", false, false,
     "the reference cannot read the series (RDATE \"20131210Z\", a date with Z), so it lists the dates only "
     "under the UID of the occurrences that repeat them; the import keeps the series and drops the copies"},
    {"ical.js__google_birthday.ics", "10.12.2013", "PErson #2's birthday", false, false, "as above"},
    {"ical.js__google_birthday.ics", "10.12.2014", "PErson #2's birthday", false, false, "as above"},
    {"libical__recur-errors.ics", "", "", false, true,
     "TZID=US-Eastern without a VTIMEZONE anywhere: the import keeps the times as written and says so in its "
     "message; the reference guesses a zone for it"},
};

struct Line {
    QString uid;
    QDate date;
    QString time;
    QString endDate;
    QString endTime;
    QString text;
    QString Key(bool datesOnly = false) const {
        const QString day = date.toString(QStringLiteral("dd.MM.yyyy"));
        if (datesOnly) {
            return day + u'\t' + text;
        }
        // An end equal to the start is no end.
        const QString end = endDate.isEmpty() && endTime == time ? QString() : endTime;
        return QStringList{day, time, endDate, end, text}.join(u'\t');
    }
};

struct Reference {
    std::vector<Line> lines;
    std::set<QString> skipped;
};

// The text as the record holds it, back in Unicode.
QString AsStored(const QString& text) {
    return FromCp1252(ToCp1252(CleanRecordText(text, TextLines::Single)).substr(0, 80)).trimmed();
}

std::map<QString, Reference> RunReference(const QStringList& files, QString& error) {
    std::map<QString, Reference> out;
    QProcess p;
    QStringList args{QStringLiteral(MIRVALO_SOURCE_TESTS_DIR "/exchange/ics_occurrences.py"),
                     QString::number(kFirstYear), QString::number(kLastYear), QStringLiteral("Europe/Berlin")};
    args += files;
    p.start(QString::fromLatin1(kPython), args);
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QString::fromUtf8(p.readAllStandardError());
        return out;
    }
    Reference* current = nullptr;
    for (const QString& raw : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = raw.split(u'\t');
        if (f.size() >= 2 && f[0] == QStringLiteral("FILE")) {
            current = &out[f[1]];
        } else if (current != nullptr && f.size() >= 2 && f[0] == QStringLiteral("SKIP")) {
            current->skipped.insert(f[1]);
        } else if (current != nullptr && f.size() == 6) {
            current->lines.push_back(
                {f[0], QDate::fromString(f[1], QStringLiteral("dd.MM.yyyy")), f[2], f[3], f[4], AsStored(f[5])});
        }
    }
    return out;
}

// A periodic record has the one local time of its first date; where the
// series' zone changes its clock on other days than ours, the reference's
// local time is an hour off in the weeks between.
bool CloseTimes(const QString& a, const QString& b) {
    if (a == b) {
        return true;
    }
    const QTime ta = QTime::fromString(a, QStringLiteral("hh:mm"));
    const QTime tb = QTime::fromString(b, QStringLiteral("hh:mm"));
    return ta.isValid() && tb.isValid() && std::abs(ta.secsTo(tb)) == 3600;
}

QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

QString DateOf(int d, int m, int y) {
    return Two(d) + u'.' + Two(m) + u'.' + QStringLiteral("%1").arg(y, 4, 10, QChar(u'0'));
}

struct Ours {
    std::vector<Line> lines;
    std::vector<Line> periodic; // the record's date has Month or Year 0: day/month kept in date fields
    std::vector<TKalRec> periodicRecs;
    std::map<QString, QDate> cutAfter; // uid of a cut series -> its last date
};

Ours ReadOurs(const QByteArray& bytes) {
    Ours out;
    ICalReadOptions options;
    options.LocalZone = QTimeZone(QByteArray("Europe/Berlin"));
    options.KeepUids = true;
    const ICalReadResult r = ReadICalendar(std::string_view(bytes.constData(), bytes.size()), options);
    const ICalImportOptions importOptions;
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0));
    for (const ICalEvent& e : r.Events) {
        const TKalRec rec = BuildImportRecord(e, importOptions, now);
        Line l;
        l.uid = QString::fromUtf8(e.Uid);
        l.time = QString::fromStdString(std::string(rec.Time.view())).trimmed();
        l.endTime = QString::fromStdString(std::string(rec.EndTime.view())).trimmed();
        l.endDate = rec.EndDay == 0 ? QString() : DateOf(rec.EndDay, rec.EndMonth, rec.EndYear);
        l.text = FromCp1252(rec.Text.view()).trimmed();
        if (rec.Month == 0 || rec.Year == 0) {
            out.periodic.push_back(l);
            out.periodicRecs.push_back(rec);
            continue;
        }
        l.date = QDate(rec.Year, rec.Month, rec.Day);
        if (e.Note.endsWith(QStringLiteral("(gekürzt)"))) {
            QDate& last = out.cutAfter[l.uid];
            last = std::max(last, l.date);
        }
        if (l.date.year() >= kFirstYear && l.date.year() <= kLastYear) {
            out.lines.push_back(l);
        }
    }
    return out;
}

} // namespace

TEST(ICalCorpusCompare, ImportEqualsTheIndependentReader) {
    const QDir dir(SharedDir() + QStringLiteral("/ics-corpus"));
    if (!dir.exists()) {
        GTEST_SKIP() << "no corpus at " << dir.path().toStdString();
    }
    if (!QFileInfo::exists(QString::fromLatin1(kPython))) {
        GTEST_SKIP() << "no " << kPython;
    }
    QStringList files;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
        files << info.filePath();
    }
    ASSERT_GT(files.size(), 50);
    QString error;
    const std::map<QString, Reference> reference = RunReference(files, error);
    if (reference.empty() && error.contains(QStringLiteral("ModuleNotFoundError"))) {
        GTEST_SKIP() << "python3-icalendar or python3-recurring-ical-events missing: " << error.toStdString();
    }
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(files.size())) << error.toStdString();

    int compared = 0;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const Ours ours = ReadOurs(f.readAll());
        const Reference& ref = reference.at(name);
        bool datesOnly = false;
        std::set<QString> allowed;       // reference rows the import may lack
        std::set<QString> allowedImport; // rows of the import the reference may lack
        for (const Difference& d : kWhereTheReferenceErrs) {
            if (name == QString::fromLatin1(d.file)) {
                datesOnly = datesOnly || d.datesOnly;
                if (*d.date != 0) {
                    (d.importHasIt ? allowedImport : allowed)
                        .insert(QString::fromLatin1(d.date) + u'\t' + QString::fromUtf8(d.text));
                }
            }
        }

        // Rows are compared with their UID: the same text on the same day may
        // be two events.
        std::multiset<QString> mine;
        for (const Line& l : ours.lines) {
            if (!ref.skipped.count(l.uid) && !allowedImport.count(l.Key(true))) {
                mine.insert(l.uid + u'\t' + l.Key(datesOnly));
            }
        }
        std::vector<QString> onlyReference;
        std::set<QString> seen; // uid + key: one occurrence
        for (const Line& l : ref.lines) {
            if (!l.uid.isEmpty() && !seen.insert(l.uid + u'\t' + l.Key()).second) {
                continue;
            }
            if (allowed.count(l.Key(true))) {
                continue;
            }
            if (const auto cut = ours.cutAfter.find(l.uid); cut != ours.cutAfter.end() && l.date > cut->second) {
                continue;
            }
            if (const auto it = mine.find(l.uid + u'\t' + l.Key(datesOnly)); it != mine.end()) {
                mine.erase(it);
                continue;
            }
            // A periodic record stands for the occurrences on its day.
            const bool byRecord = [&] {
                for (std::size_t i = 0; i < ours.periodic.size(); ++i) {
                    const TKalRec& rec = ours.periodicRecs[i];
                    const Line& p = ours.periodic[i];
                    if (p.uid == l.uid && rec.Day == l.date.day() && (rec.Month == 0 || rec.Month == l.date.month()) &&
                        (datesOnly || (CloseTimes(p.time, l.time) &&
                                       CloseTimes(p.Key().section(u'\t', 3, 3), l.Key().section(u'\t', 3, 3)))) &&
                        p.text == l.text) {
                        return true;
                    }
                }
                return false;
            }();
            if (!byRecord) {
                onlyReference.push_back(l.Key(datesOnly));
            }
        }
        QStringList report;
        for (std::size_t i = 0; i < onlyReference.size() && i < 8; ++i) {
            report << QStringLiteral("  only the reference: ") + onlyReference[i];
        }
        int n = 0;
        for (const QString& k : mine) {
            if (++n > 8) {
                break;
            }
            report << QStringLiteral("  only the import:    ") + k;
        }
        EXPECT_TRUE(onlyReference.empty() && mine.empty())
            << name.toStdString() << ": " << onlyReference.size() << " / " << mine.size() << " rows differ\n"
            << report.join(u'\n').toStdString();
        compared += static_cast<int>(ref.lines.size());
    }
    EXPECT_GT(compared, 1000);
}
