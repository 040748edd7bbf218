// A first sync of many events in small batches (several fetches under way at
// once, a commit every few local steps), killed at chosen steps one run after
// the other: no run leaves an appointment twice, and a clean sync ends with each
// event once on both sides, memos included.
#include "SyncFixture.h"

#include <QJsonArray>
#include <signal.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

constexpr int kServerEvents = 30;
constexpr int kLocal = 5;

} // namespace

TEST_F(SyncTest, AFirstSyncInSmallBatchesKilledAtItsStepsResumesWithoutDuplicates) {
    StartServer();
    QJsonArray batch;
    Counts expected;
    for (int i = 0; i < kServerEvents; ++i) {
        const QString text = QStringLiteral("Telefon %1").arg(i);
        QString ics = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefon//DE\r\nBEGIN:VEVENT\r\n"
                                     "UID:p-%1\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:202703%2T090000Z\r\n"
                                     "DTEND:202703%2T100000Z\r\nSUMMARY:%3\r\n")
                          .arg(i)
                          .arg(10 + i % 18)
                          .arg(text);
        if (i % 3 == 0) {
            ics += QStringLiteral("DESCRIPTION:Notiz %1\r\nATTENDEE:mailto:bert@example.org\r\n").arg(i);
        }
        ics += QStringLiteral("END:VEVENT\r\nEND:VCALENDAR\r\n");
        batch.push_back(QJsonObject{{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("ics"), ics}});
        expected[text.toStdString()] = 1;
    }
    server_->Phone({QStringLiteral("batch")}, QJsonDocument(batch).toJson());
    for (int i = 0; i < kLocal; ++i) {
        const std::string text = "Hier " + std::to_string(i);
        Add(text, 1 + i, 4, 2027, "09:00", i == 0 ? "Notiz hier" : "");
        expected[text] = 1;
    }

    // Each run goes on from what the one before left: a batch on the disk whose
    // links were not committed, one cut short before it was written, an event
    // sent whose answer never came, a fetch under way.
    const QStringList small{QStringLiteral("--batch"),       QStringLiteral("4"),
                            QStringLiteral("--in-flight"),   QStringLiteral("3"),
                            QStringLiteral("--local-batch"), QStringLiteral("5")};
    int killed = 0;
    for (const char* at : {"commit:2", "local:8", "commit:1", "put:2", "fetch:1", "local:1"}) {
        SCOPED_TRACE(at);
        QProcess child;
        child.start(QStringLiteral(MIRVALO_SYNC_TOOL),
                    QStringList{QString::fromStdString(dir_.Path()), account_.CalendarUrl.toString(), account_.User,
                                account_.Password, QStringLiteral("--die-on"), QString::fromLatin1(at)} +
                        small);
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForFinished(120000));
        killed += child.exitStatus() == QProcess::CrashExit ? 1 : 0;
        for (const auto& [text, n] : Here()) {
            EXPECT_EQ(n, 1) << text;
        }
    }
    EXPECT_GE(killed, 4);

    const SyncReport r = Sync([](SyncEngine& e) {
        e.MultigetBatch = 4;
        e.MultigetsInFlight = 3;
        e.LocalStepsPerCommit = 5;
    });
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Here(), expected);
    EXPECT_EQ(There(), expected);
    EXPECT_EQ(Cp1252ToUtf8(Find("Telefon 3").Memo), "Notiz 3");
    EXPECT_EQ(ServerEvent(QStringLiteral("Telefon 3")).value(QStringLiteral("attendees")).toInt(), 1);
    EXPECT_EQ(Cp1252ToUtf8(Find("Hier 0").Memo), "Notiz hier");

    // Nothing left over: the next sync has nothing to do.
    const SyncReport again = Sync();
    ASSERT_TRUE(again.Ok) << again.Message.toStdString();
    EXPECT_EQ(again.Requests, 1);
    EXPECT_EQ(again.AddedHere + again.AddedThere + again.ChangedHere + again.ChangedThere, 0);
}
