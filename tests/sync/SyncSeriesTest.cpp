// Endless server series the appointment record cannot hold (weekly, daily, a
// monthly one with an exception, with a moved date): shown as read-only dates
// over a window around today that moves with the date, never written back.
// The dates are compared with python3-recurring-ical-events over the same window.
#include "SyncFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QByteArray kSeries =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefon//DE\r\n"
    // Weekly on Mondays since 2020, one date left out, one moved to the Tuesday.
    "BEGIN:VEVENT\r\nUID:chor-1\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20200106T180000Z\r\n"
    "DTEND:20200106T193000Z\r\nRRULE:FREQ=WEEKLY\r\nEXDATE:20270111T180000Z\r\nSUMMARY:Chor\r\n"
    "ATTENDEE:mailto:chor@example.org\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:chor-1\r\nDTSTAMP:20270101T000000Z\r\nRECURRENCE-ID:20270118T180000Z\r\n"
    "DTSTART:20270119T180000Z\r\nDTEND:20270119T193000Z\r\nSUMMARY:Chor verlegt\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

QByteArray Event(const char* uid, const char* rest) {
    return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefon//DE\r\nBEGIN:VEVENT\r\nUID:") + uid +
           "\r\nDTSTAMP:20270101T000000Z\r\n" + rest + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

} // namespace

TEST_F(SyncTest, EndlessServerSeriesAreShownOverAWindowThatMovesWithTheDate) {
    StartServer();
    server_->Phone({QStringLiteral("add")}, kSeries);
    // Daily, beginning shortly before the window's end.
    server_->Phone({QStringLiteral("add")},
                   Event("laufen-1", "DTSTART;VALUE=DATE:20281220\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Laufen\r\n"));
    // Monthly on the 1st: the record could repeat it, but not without its exception.
    server_->Phone({QStringLiteral("add")}, Event("miete-1", "DTSTART;VALUE=DATE:20250301\r\nRRULE:FREQ=MONTHLY\r\n"
                                                             "EXDATE;VALUE=DATE:20270201\r\nSUMMARY:Miete\r\n"));
    // Rules whose phase libical must keep when it steps to the window.
    server_->Phone({QStringLiteral("add")},
                   Event("zwei-1", "DTSTART:20210303T080000Z\r\nDTEND:20210303T090000Z\r\n"
                                   "RRULE:FREQ=WEEKLY;INTERVAL=2\r\nSUMMARY:Zweiwöchentlich\r\n"));
    server_->Phone({QStringLiteral("add")},
                   Event("quartal-1", "DTSTART;VALUE=DATE:20190514\r\nRRULE:FREQ=MONTHLY;INTERVAL=3;BYDAY=2TU\r\n"
                                      "SUMMARY:Quartal\r\n"));
    server_->Phone({QStringLiteral("add")},
                   Event("zehn-1", "DTSTART;VALUE=DATE:20180101\r\nRRULE:FREQ=DAILY;INTERVAL=10\r\n"
                                   "SUMMARY:Alle zehn Tage\r\n"));
    const QByteArray chorText = server_->Phone({QStringLiteral("raw"), QStringLiteral("chor-1")});

    // From one year before today to two years after it, both days included.
    const auto expected = [&](const QDate& today) {
        const QJsonObject o =
            QJsonDocument::fromJson(
                server_->Phone({QStringLiteral("expand"), today.addMonths(-kSeriesMonthsBack).toString(Qt::ISODate),
                                today.addMonths(kSeriesMonthsAhead).addDays(1).toString(Qt::ISODate)}))
                .object();
        Counts out;
        for (auto it = o.begin(); it != o.end(); ++it) {
            out[it.key().toStdString()] = it.value().toInt();
        }
        return out;
    };
    const auto syncOn = [&](const QDate& today) { return Sync([&](SyncEngine& e) { e.Mapping.Today = today; }); };
    const auto all = [&] { return db_.SelectTermine(TKalRec::Template()).Count(); };

    const QDate first(2027, 1, 2);
    SyncReport r = syncOn(first);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    const Counts before = expected(first);
    EXPECT_EQ(before.at("Chor verlegt"), 1);
    EXPECT_EQ(before.at("Laufen"), 14);
    EXPECT_EQ(before.at("Miete"), 35);
    EXPECT_GT(before.at("Chor"), 150);
    EXPECT_EQ(Here(), before);
    EXPECT_TRUE(SyncEngine::IsServerSeries(Find("Chor verlegt")));
    EXPECT_TRUE(SyncEngine::IsServerSeries(Find("Miete")));

    // Another sync the same day changes nothing here.
    const int records = all();
    r = syncOn(first);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(all(), records);

    // A month later the window has moved: the dates that fell out are gone here,
    // the new ones came, those that stayed kept their appointment.
    TKalRec stays;
    for (const TKalRec& rec : db_.SelectTermine(TKalRec::Template())) {
        if (rec.Day == 1 && rec.Month == 6 && rec.Year == 2027) {
            stays = rec; // Miete on 1 June 2027
        }
    }
    ASSERT_NE(stays.KalId, 0);
    const QDate later(2027, 2, 2);
    r = syncOn(later);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    const Counts after = expected(later);
    EXPECT_EQ(after.at("Laufen"), 45);
    EXPECT_EQ(Here(), after);
    EXPECT_NE(Here(), before);
    bool found = false;
    for (const TKalRec& rec : db_.SelectTermine(TKalRec::Template())) {
        if (rec.KalId == stays.KalId) {
            found = rec.State != 'L' && rec.Day == 1 && rec.Month == 6;
        }
        if (rec.Year == 2026 && rec.Month == 2 && rec.Day == 1) {
            EXPECT_EQ(rec.State, 'L') << "Miete of 1 February 2026 is out of the window";
        }
    }
    EXPECT_TRUE(found);

    // Nothing was ever written back.
    EXPECT_EQ(
        There(),
        (Counts{
            {"Alle zehn Tage", 1}, {"Chor", 1}, {"Laufen", 1}, {"Miete", 1}, {"Quartal", 1}, {"Zweiwöchentlich", 1}}));
    EXPECT_EQ(server_->Phone({QStringLiteral("raw"), QStringLiteral("chor-1")}), chorText);
    EXPECT_EQ(r.AddedThere + r.ChangedThere + r.DeletedThere, 0);
}
