#include "exchange/ICalZones.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace mirvalo;

// The tables answer exactly as QDateTime does wherever they answer, and leave
// the clock changes (and times Qt's list does not reach) to QDateTime.
TEST(ICalZones, OffsetTablesAgreeWithQDateTime) {
    const char* const zones[] = {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", "UTC"};
    for (const char* id : zones) {
        const QTimeZone zone(id);
        ASSERT_TRUE(zone.isValid()) << id;
        const ZoneOffsets table(zone);
        int answered = 0;
        // Every 19 hours 37 minutes from 1850 to 2200: all seasons, hours and years.
        for (qint64 wall = -3786825600LL; wall < 7258118400LL; wall += 19 * 3600 + 37 * 60 + 1) {
            const QDateTime asUtc = QDateTime::fromSecsSinceEpoch(wall, QTimeZone::utc());
            qint64 utc = 0;
            if (table.UtcOf(wall, utc)) {
                ++answered;
                ASSERT_EQ(utc, QDateTime(asUtc.date(), asUtc.time(), zone).toSecsSinceEpoch())
                    << id << " " << asUtc.toString(Qt::ISODate).toStdString();
            }
            qint64 there = 0;
            if (table.WallAt(wall, there)) {
                const QDateTime local = asUtc.toTimeZone(zone);
                ASSERT_EQ(there, WallSeconds(local.date(), local.time()))
                    << id << " " << asUtc.toString(Qt::ISODate).toStdString();
            }
        }
        EXPECT_GT(answered, 50000) << id; // most times before 2037 come from the table
    }

    // The hour that does not exist in Berlin (31 March 2024, 02:30) is not the table's.
    const ZoneOffsets berlin(QTimeZone("Europe/Berlin"));
    qint64 utc = 0;
    EXPECT_FALSE(berlin.UtcOf(WallSeconds(QDate(2024, 3, 31), QTime(2, 30)), utc));
    ASSERT_TRUE(berlin.UtcOf(WallSeconds(QDate(2024, 7, 1), QTime(12, 0)), utc));
    EXPECT_EQ(utc, QDateTime(QDate(2024, 7, 1), QTime(10, 0), QTimeZone::utc()).toSecsSinceEpoch());
}
