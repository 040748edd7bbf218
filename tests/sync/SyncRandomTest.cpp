// Rounds of random changes on both sides, in some rounds a sync killed at a
// random moment (kill -9, a child process) or one that meets a failing server
// or network (a proxy answers one request with an error status, no answer or
// a dropped connection), then a clean sync: afterwards both
// sides hold exactly what the model expects, nothing lost, nothing doubled,
// and what the other device wrote (attendees, X- properties) is still there.
// MIRVALO_SYNC_ROUNDS sets the number of rounds (the short run has 6),
// MIRVALO_SYNC_SEED the seed.
#include "FaultProxy.h"
#include "SyncFixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <random>
#include <signal.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// An unset variable reads as empty text, toInt fails on it and the fallback is returned; text such
// as "6x" ends the same way. Zero and negative numbers pass unchanged, so 0 rounds skips the loop
// in the test.
int EnvNumber(const char* name, int fallback) {
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

// Each round starts from the state both sides agreed on at the end of the last one. Local changes
// are written at once, the phone's are collected and sent together, then comes the disturbed sync
// and after it the clean one. The model is changed along with each edit, so it already holds the
// outcome before any sync runs.
TEST_F(SyncTest, RandomChangesOnBothSidesWithKilledSyncsMatchTheModel) {
    StartServer();
    std::string why;
    const std::unique_ptr<FaultProxy> proxy = FaultProxy::Start(server_->Base(), &why);
    ASSERT_TRUE(proxy) << why;
    // Every sync goes through the proxy (another address would be another
    // collection); it fails requests only in the rounds that ask for it.
    account_.CalendarUrl = proxy->Via(account_.CalendarUrl);
    const int rounds = EnvNumber("MIRVALO_SYNC_ROUNDS", 6);
    // Without a given seed the time serves as one. It is shown in the trace of a failure and in
    // the last line of output, because a run can only be repeated with it. An added or dropped
    // rng() call shifts every later choice of the same seed.
    const unsigned seed = static_cast<unsigned>(EnvNumber("MIRVALO_SYNC_SEED", static_cast<int>(time(nullptr))));
    std::mt19937 rng(seed);
    // The batch sizes of each round's syncs (small, so that a round has several
    // fetches and commits), from a generator of their own.
    std::mt19937 sizes(seed ^ 0x5a17u);
    // The remainder lies between 0 and 99, so chance(30) is true for 0 to 29, close to 30 in 100.
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    // Holds the summaries expected on both sides. A set is enough because the counter gives each
    // new text its own number, so a summary found twice is an error.
    std::set<std::string> model;
    // UIDs stay in here after their event is deleted. That does no harm, since they are only
    // looked up for events that the server still lists.
    std::set<QString> phoneUids;
    std::map<std::string, QString> uidOf; // summary -> UID, from the last list
    int counter = 0;
    int killed = 0, conflicts = 0, syncs = 0, failed = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 cleanSyncMs = 0;

    auto readList = [&](const QJsonArray& list) {
        // Emptied first, so that a summary that was renamed or deleted does not keep a UID the
        // phone could still be told to use.
        uidOf.clear();
        for (const auto& v : list) {
            uidOf[v.toObject().value(QStringLiteral("summary")).toString().toStdString()] =
                v.toObject().value(QStringLiteral("uid")).toString();
        }
    };

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        QJsonArray batch;
        // The UID is looked up when the operation is collected, not when it is sent; uidOf does
        // not change between the two. at() throws for an unknown summary, so callers must have
        // checked it before.
        auto phoneEdit = [&](const std::string& from, const std::string& to) {
            batch.push_back(QJsonObject{{QStringLiteral("op"), QStringLiteral("edit")},
                                        {QStringLiteral("uid"), uidOf.at(from)},
                                        {QStringLiteral("summary"), QString::fromStdString(to)}});
        };
        auto phoneDelete = [&](const std::string& what) {
            batch.push_back(
                QJsonObject{{QStringLiteral("op"), QStringLiteral("delete")}, {QStringLiteral("uid"), uidOf.at(what)}});
        };
        // The loop below erases from the model and inserts into it, so it walks over a copy. Texts
        // that are new in this round are therefore not changed a second time before a sync has
        // seen them.
        const std::vector<std::string> before(model.begin(), model.end());
        for (const std::string& t : before) {
            if (uidOf.count(t) == 0) {
                continue; // not yet on the server
            }
            // Out of 100 values, 10 edit here, 6 delete here, 10 edit there, 6 delete there, 4
            // edit on both sides, 2 delete here and edit there, 2 edit here and delete there. From
            // 40 on the appointment stays as it is.
            const int dice = static_cast<int>(rng() % 100);
            // Both names are drawn even if neither is used, so none comes up twice: with the
            // counter at 3 they are H4 and S5.
            const std::string here = "H" + std::to_string(++counter);
            const std::string there = "S" + std::to_string(++counter);
            if (dice < 10) {
                ChangeText(t, here);
                model.erase(t);
                model.insert(here);
            } else if (dice < 16) {
                // State 'L' marks the appointment as deleted here; the sync has to carry that to
                // the server.
                SetState(t, 'L');
                model.erase(t);
            } else if (dice < 26) {
                phoneEdit(t, there);
                model.erase(t);
                model.insert(there);
            } else if (dice < 32) {
                phoneDelete(t);
                model.erase(t);
            } else if (dice < 36) {
                // Both sides edit the same appointment. The server's text keeps its place and the
                // local one survives beside it under the prefix "Konflikt: ", so one entry of the
                // model becomes two. From the next round on both are ordinary entries.
                ChangeText(t, here);
                phoneEdit(t, there);
                model.erase(t);
                model.insert(there);
                model.insert("Konflikt: " + here);
                ++conflicts;
            } else if (dice < 38) {
                // A deletion against an edit: the edit wins, whichever side made it. Here the
                // phone's text must come back to this side; in the next branch the local text must
                // return to the server.
                SetState(t, 'L');
                phoneEdit(t, there);
                model.erase(t);
                model.insert(there);
            } else if (dice < 40) {
                ChangeText(t, here);
                phoneDelete(t);
                model.erase(t);
                model.insert(here);
            }
        }
        // Adds none, one or two appointments. Days stop at 28 so that each month has them, and the
        // note with a line break tests text of several lines.
        for (int n = static_cast<int>(rng() % 3); n > 0; --n) {
            const std::string text = "L" + std::to_string(++counter);
            Add(text, 1 + static_cast<int>(rng() % 28), 1 + static_cast<int>(rng() % 12), 2027,
                chance(50) ? "10:30" : "     ", chance(30) ? "Notiz\r\nzweite Zeile" : "");
            model.insert(text);
        }
        for (int n = static_cast<int>(rng() % 3); n > 0; --n) {
            const QString uid = QStringLiteral("phone-%1").arg(++counter);
            const QString text = QStringLiteral("P%1").arg(counter);
            // Days 10 to 27 have two digits and need no padding. Hours are padded to six digits:
            // hour 7 gives 070000, and its end one or two hours later 080000 or 090000, so the end
            // is on the same day and after the start.
            const int day = 10 + static_cast<int>(rng() % 18);
            const int hour = static_cast<int>(rng() % 8);
            const QString when = QStringLiteral("DTSTART:202703%1T%2Z\r\nDTEND:202703%1T%3Z\r\n")
                                     .arg(day)
                                     .arg(hour * 10000, 6, 10, QLatin1Char('0'))
                                     .arg((hour + 1 + static_cast<int>(rng() % 2)) * 10000, 6, 10, QLatin1Char('0'));
            // One attendee, one X- property and one alarm go into each phone event. The check at
            // the end of the round looks for exactly these, so a change here needs the same change
            // there.
            const QString ics =
                QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefon//DE\r\nBEGIN:VEVENT\r\nUID:") +
                uid + QStringLiteral("\r\nDTSTAMP:20270101T000000Z\r\n") + when + QStringLiteral("SUMMARY:") + text +
                QStringLiteral("\r\nATTENDEE;CN=Bert:mailto:bert@example.org\r\nX-MIRVALO-TEST:") + uid +
                QStringLiteral("\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT10M\r\n"
                               "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
            batch.push_back(QJsonObject{{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("ics"), ics}});
            phoneUids.insert(uid);
            model.insert(text.toStdString());
        }
        // Sent after the local changes and before any sync, so that the next sync meets the
        // changes of both sides at once. Without this order the conflict branches above would not
        // produce conflicts.
        server_->Phone({QStringLiteral("batch")}, QJsonDocument(batch).toJson());

        // Drawn in each round, even if no disturbed sync follows, since the clean sync uses them
        // too. The ranges are 1 to 4, 1 to 3 and 1 to 5; none can be 0.
        const int multiget = 1 + static_cast<int>(sizes() % 4);
        const int inFlight = 1 + static_cast<int>(sizes() % 3);
        const int perCommit = 1 + static_cast<int>(sizes() % 5);
        const auto inSmallBatches = [&](SyncEngine& e) {
            e.MultigetBatch = multiget;
            e.MultigetsInFlight = inFlight;
            e.LocalStepsPerCommit = perCommit;
        };
        // Some rounds: a sync killed at one of its steps, or after a random time,
        // or one that meets a fault of the server or the network.
        const int mode = static_cast<int>(rng() % 4);
        if (mode == 3) {
            static const char* const verbs[] = {"REPORT", "PROPFIND", "PUT", "DELETE"};
            // "status" stands twice, so half of the faults are error answers and a quarter each
            // are stalls and drops. The status is drawn for those too, which keeps the number of
            // draws equal.
            static const char* const actions[] = {"status", "status", "stall", "drop"};
            static const int statuses[] = {403, 404, 500, 503};
            Fault f;
            f.Method = QString::fromLatin1(verbs[rng() % 4]);
            f.Nth = 1 + static_cast<int>(rng() % 2);
            f.Action = QString::fromLatin1(actions[rng() % 4]);
            f.Status = statuses[rng() % 4];
            if (f.Method == QLatin1String("DELETE") && f.Status == 404) {
                f.Status = 500; // a 404 to a deletion says it is gone: the engine believes it, rightly
            }
            proxy->Set({f});
            const int timeout = account_.TimeoutMs;
            // A short limit keeps a stalled request from holding up the round. It is put back
            // before the clean sync, which should not fail because of a tight limit.
            account_.TimeoutMs = 3000;
            const SyncReport faulty = Sync(inSmallBatches);
            account_.TimeoutMs = timeout;
            // A fault may still be waiting, for example one for DELETE in a round without
            // deletions. It must not hit the clean sync.
            proxy->Clear();
            if (qEnvironmentVariableIsSet("MIRVALO_SYNC_VERBOSE")) {
                std::printf("round %d: %s #%d %s %d: %s\n", round, qPrintable(f.Method), f.Nth, qPrintable(f.Action),
                            f.Status, qPrintable(faulty.Message));
            }
            // Success is allowed as well, since the fault may have met no request. A sync that
            // does fail has to say that it was broken off; EXPECT lets the round go on to the
            // clean sync, which is the real test.
            if (!faulty.Ok) {
                ++failed;
                EXPECT_TRUE(faulty.Message.contains(QStringLiteral("abgebrochen"))) << faulty.Message.toStdString();
            }
        } else if (mode != 0) {
            // The child works on the same data directory and the same address as this process,
            // with the batch sizes of the round, so what it leaves half done is what the clean
            // sync finds.
            QProcess child;
            QStringList args{QString::fromStdString(dir_.Path()),
                             account_.CalendarUrl.toString(),
                             account_.User,
                             account_.Password,
                             QStringLiteral("--batch"),
                             QString::number(multiget),
                             QStringLiteral("--in-flight"),
                             QString::number(inFlight),
                             QStringLiteral("--local-batch"),
                             QString::number(perCommit)};
            if (mode == 1) {
                args << QStringLiteral("--die-at") << QString::number(1 + rng() % 30);
            }
            child.start(QStringLiteral(MIRVALO_SYNC_TOOL), args);
            ASSERT_TRUE(child.waitForStarted(10000));
            if (mode == 2) {
                const int ms = static_cast<int>(rng() % 800);
                QElapsedTimer t;
                t.start();
                WaitFor([&] { return child.state() == QProcess::NotRunning || t.elapsed() >= ms; }, 60000);
                // A process that has ended has the id 0, and kill with 0 would signal the test's
                // own process group. The state is therefore checked first.
                if (child.state() != QProcess::NotRunning) {
                    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
                }
            }
            // waitForFinished returns false for a process that has already ended, so the state is
            // asked before it.
            ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(120000));
            // Qt reports an end by signal as CrashExit. A child that got through its sync before
            // its moment came is not counted.
            if (child.exitStatus() == QProcess::CrashExit) {
                ++killed;
            }
        }
        QElapsedTimer t;
        t.start();
        const SyncReport r = Sync(inSmallBatches);
        cleanSyncMs += t.elapsed();
        ++syncs;
        // Stops the test here, because later rounds rely on both sides being equal again.
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();

        Counts expected;
        for (const std::string& m : model) {
            expected[m] = 1;
        }
        // Compares whole maps, so a missing, an extra and a doubled summary all show up.
        ASSERT_EQ(Here(), expected);
        const QJsonArray list = ServerList();
        readList(list);
        Counts there;
        for (const auto& v : list) {
            const QJsonObject ev = v.toObject();
            ++there[ev.value(QStringLiteral("summary")).toString().toStdString()];
            // Applies to events that came from the phone, also after they were renamed here:
            // writing a new summary must leave the other properties in place.
            if (phoneUids.count(ev.value(QStringLiteral("uid")).toString()) != 0) {
                EXPECT_EQ(ev.value(QStringLiteral("attendees")).toInt(), 1);
                EXPECT_TRUE(ev.value(QStringLiteral("x")).toArray().contains(QStringLiteral("X-MIRVALO-TEST")));
                EXPECT_EQ(ev.value(QStringLiteral("alarms")).toInt(), 1);
            }
        }
        ASSERT_EQ(there, expected);
    }
    std::printf("random sync: seed %u, %d rounds, %d syncs killed, %d failed at a fault, %d conflicts, %zu "
                "appointments at the end, %lld ms in all, %lld ms in the clean syncs\n",
                seed, rounds, killed, failed, conflicts, model.size(), static_cast<long long>(clock.elapsed()),
                static_cast<long long>(cleanSyncMs));
}
