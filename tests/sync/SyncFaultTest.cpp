// A server or network that fails (403, 404, 5xx, no answer, a connection
// dropped in the middle of an answer), a server that lacks sync-collection, a
// sync token the server no longer takes, and two syncs of one database at once:
// through a proxy in front of Radicale that answers chosen requests badly.
#include "FaultProxy.h"
#include "SyncFixture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <set>
#include <signal.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

struct FaultCase {
    const char* Name;
    std::vector<Fault> Faults;
    const char* Message; // part of the German message
    int TimeoutMs = 60000;
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) {
    return os << c.Name;
}

Fault On(const char* method, const char* body, int nth, const char* action, int status = 0) {
    Fault f;
    f.Method = QString::fromLatin1(method);
    f.Body = QString::fromLatin1(body);
    f.Nth = nth;
    f.Action = QString::fromLatin1(action);
    f.Status = status;
    return f;
}

Fault Compressed(Fault f) {
    f.Compressed = true;
    return f;
}

// The lines of the proxy's log of requests with that verb answered so.
QStringList Answered(const QStringList& log, const char* verb, int status) {
    QStringList out;
    for (const QString& line : log) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 3 && parts[0] == QLatin1String(verb) && parts[2] == QString::number(status)) {
            out.push_back(line);
        }
    }
    return out;
}

class SyncFaultTest : public SyncTest {
protected:
    void StartProxied() {
        StartServer();
        std::string why;
        proxy_ = FaultProxy::Start(server_->Base(), &why);
        ASSERT_TRUE(proxy_) << why;
        account_.CalendarUrl = proxy_->Via(server_->CalendarUrl());
    }

    // The state as a text: the token (unless not asked for) and each item with
    // what it confirms.
    std::string StateText(bool withToken = true) {
        SyncState state;
        EXPECT_TRUE(state.Open(dir_.File(kSyncStateFileName)));
        std::vector<std::string> lines;
        for (const SyncItem& i : state.Items()) {
            lines.push_back(i.Uid + " " + i.Href + " " + i.ETag + " " + std::to_string(i.KalId) + " " + i.Hash);
        }
        std::sort(lines.begin(), lines.end());
        std::string out = withToken ? state.SyncToken() + "\n" : std::string();
        for (const std::string& l : lines) {
            out += l + "\n";
        }
        return out;
    }

    // The hrefs whose write the state holds as confirmed (an ETag).
    std::set<std::string> ConfirmedHrefs() {
        SyncState state;
        EXPECT_TRUE(state.Open(dir_.File(kSyncStateFileName)));
        std::set<std::string> out;
        for (const SyncItem& i : state.Items()) {
            if (!i.ETag.empty() && !i.Hash.empty()) {
                out.insert(i.Href);
            }
        }
        return out;
    }

    std::unique_ptr<FaultProxy> proxy_;
};

class SyncFailureTest : public SyncFaultTest, public ::testing::WithParamInterface<FaultCase> {};

} // namespace

// A failure while the changes are listed or fetched: the sync ends with its
// message, and nothing changed on either side or in the state; the next clean
// sync brings both sides together.
TEST_P(SyncFailureTest, AFailureBeforeAnyWriteChangesNothing) {
    const FaultCase& c = GetParam();
    StartProxied();
    Add("Eins", 1, 3, 2027);
    Add("Zwei", 2, 3, 2027);
    PhoneAdd(QStringLiteral("dort-1"), QStringLiteral("Dort"));
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();

    Add("Neu hier", 5, 3, 2027);
    ChangeText("Eins", "Eins geändert");
    PhoneAdd(QStringLiteral("dort-2"), QStringLiteral("Neu dort"));
    PhoneEdit(QStringLiteral("dort-1"), QStringLiteral("Dort geändert"));
    const Counts here = Here();
    const Counts there = There();
    const std::string state = StateText();

    proxy_->Set(c.Faults);
    account_.TimeoutMs = c.TimeoutMs;
    r = Sync();
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Message.contains(QString::fromUtf8(c.Message))) << r.Message.toStdString();
    EXPECT_TRUE(r.Message.contains(QStringLiteral("Die Synchronisation wurde abgebrochen"))) << r.Message.toStdString();
    EXPECT_EQ(Here(), here);
    EXPECT_EQ(There(), there);
    EXPECT_EQ(StateText(), state);

    proxy_->Clear();
    account_.TimeoutMs = 60000;
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Here(),
              (Counts{{"Dort geändert", 1}, {"Eins geändert", 1}, {"Neu dort", 1}, {"Neu hier", 1}, {"Zwei", 1}}));
    EXPECT_EQ(Here(), There());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SyncFailureTest,
    ::testing::Values(
        FaultCase{"AccessDenied", {On("", "", 0, "status", 403)}, "verweigert den Zugriff (403)"},
        FaultCase{"CalendarGone", {On("", "", 0, "status", 404)}, "nicht gefunden (404)"},
        FaultCase{"Redirected", {On("", "", 0, "status", 301)}, "leitet auf eine andere Adresse um"},
        FaultCase{
            "ServerErrorOnTheFetch", {On("REPORT", "calendar-multiget", 1, "status", 503)}, "Fehler aufgetreten (503)"},
        FaultCase{"ServerErrorOnTheListing", {On("REPORT", "", 1, "status", 500)}, "(500)"},
        FaultCase{"NoAnswerToTheFetch", {On("REPORT", "calendar-multiget", 1, "stall")}, "Zeitüberschreitung", 3000},
        FaultCase{"DroppedDuringTheListing", {On("REPORT", "sync-collection", 1, "drop")}, "unterbrochen"},
        FaultCase{"DroppedDuringTheFetch", {On("REPORT", "calendar-multiget", 1, "drop")}, "unterbrochen"},
        // Qt takes a compressed answer that was cut off as whole: its XML is found broken.
        FaultCase{"DroppedCompressedDuringTheFetch",
                  {Compressed(On("REPORT", "calendar-multiget", 1, "drop"))},
                  "fehlerhaftes XML"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.Name); });

class SyncWriteFailureTest : public SyncFaultTest, public ::testing::WithParamInterface<FaultCase> {};

// A failure after some writes succeeded: those are recorded, the rest not; the
// next clean sync completes them without a second copy of anything.
TEST_P(SyncWriteFailureTest, AFailureInTheMiddleKeepsWhatTheServerConfirmed) {
    const FaultCase& c = GetParam();
    StartProxied();
    Add("Alt", 1, 3, 2027);
    Add("Bleibt", 2, 3, 2027);
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    SetState("Alt", 'L');
    for (int i = 1; i <= 5; ++i) {
        Add("Neu " + std::to_string(i), 10 + i, 3, 2027);
    }
    const Counts here = Here();

    proxy_->Set(c.Faults);
    account_.TimeoutMs = c.TimeoutMs;
    r = Sync();
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Message.contains(QString::fromUtf8(c.Message))) << r.Message.toStdString();
    EXPECT_TRUE(r.Message.contains(QStringLiteral("Speichern auf dem Server"))) << r.Message.toStdString();
    EXPECT_EQ(Here(), here);
    // The writes the server answered are recorded, the failed one and those
    // after it are not.
    std::set<std::string> answered;
    for (const QString& line : proxy_->Log()) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 3 && parts[0] == QLatin1String("PUT") && parts[2].startsWith(QLatin1Char('2'))) {
            answered.insert(QUrl::fromPercentEncoding(parts[1].toUtf8()).toStdString());
        }
    }
    EXPECT_EQ(answered.size(), 2u);
    std::set<std::string> confirmed = ConfirmedHrefs();
    std::set<std::string> newConfirmed;
    for (const std::string& href : confirmed) {
        if (answered.count(href) != 0) {
            newConfirmed.insert(href);
        }
    }
    EXPECT_EQ(newConfirmed, answered);
    EXPECT_EQ(confirmed.size(), 3u); // "Bleibt" and the two answered
    const Counts there = There();
    EXPECT_EQ(there.count("Alt"), 0u);
    EXPECT_EQ(r.AddedThere, 2);

    proxy_->Clear();
    account_.TimeoutMs = 60000;
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Here(), (Counts{{"Bleibt", 1}, {"Neu 1", 1}, {"Neu 2", 1}, {"Neu 3", 1}, {"Neu 4", 1}, {"Neu 5", 1}}));
    EXPECT_EQ(Here(), There());
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.AddedThere + r.AddedHere + r.ChangedThere + r.ChangedHere, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SyncWriteFailureTest,
    ::testing::Values(FaultCase{"ServerError", {On("PUT", "", 3, "status", 503)}, "Fehler aufgetreten (503)"},
                      FaultCase{"Forbidden", {On("PUT", "", 3, "status", 403)}, "verweigert den Zugriff (403)"},
                      FaultCase{"NoAnswer", {On("PUT", "", 3, "stall")}, "Zeitüberschreitung", 3000},
                      // The server stores the event, but its answer is cut off.
                      FaultCase{"Dropped", {On("PUT", "", 3, "drop")}, "unterbrochen"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.Name); });

// A deletion the server refused or never answered stays to be done: the
// appointment stays deleted here, its link stays, and the next sync deletes it.
TEST_F(SyncFaultTest, AFailedDeletionIsSentAgainByTheNextSync) {
    StartProxied();
    Add("Alt", 1, 3, 2027);
    Add("Bleibt", 2, 3, 2027);
    ASSERT_TRUE(Sync().Ok);
    SetState("Alt", 'L');
    // The token may move on (the listing before the deletion was the server's
    // answer); the links may not.
    const std::string state = StateText(false);
    for (const char* action : {"status", "drop"}) {
        proxy_->Set({On("DELETE", "", 1, action, 500)});
        const SyncReport r = Sync();
        EXPECT_FALSE(r.Ok) << action;
        EXPECT_TRUE(r.Message.contains(QStringLiteral("Löschen auf dem Server"))) << r.Message.toStdString();
        if (std::string(action) == "status") {
            EXPECT_EQ(There(), (Counts{{"Alt", 1}, {"Bleibt", 1}}));
        }
        EXPECT_EQ(StateText(false), state) << action;
    }
    proxy_->Clear();
    const SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(There(), (Counts{{"Bleibt", 1}}));
    EXPECT_EQ(Here(), There());
}

class SyncWithoutReportTest : public SyncFaultTest, public ::testing::WithParamInterface<int> {};

// A server that lacks sync-collection (not in its supported-report-set, the
// report refused as such servers do): found by the engine itself, and every
// kind of change on both sides goes through the ETag comparison.
TEST_P(SyncWithoutReportTest, AServerWithoutSyncCollectionIsComparedByEtags) {
    StartProxied();
    proxy_->Set({}, true, GetParam());
    Add("Eins", 1, 3, 2027);
    Add("Zwei", 2, 3, 2027);
    Add("Drei", 3, 3, 2027);
    PhoneAdd(QStringLiteral("p-1"), QStringLiteral("Vier"));
    PhoneAdd(QStringLiteral("p-2"), QStringLiteral("Fünf"));
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    const QStringList first = proxy_->Log();
    EXPECT_FALSE(Answered(first, "REPORT", GetParam()).isEmpty()) << first.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(first.filter(QStringLiteral("PROPFIND")).isEmpty());
    EXPECT_EQ(Here(), There());

    ChangeText("Eins", "Eins hier geändert");
    SetState("Zwei", 'L');
    Add("Sechs", 6, 3, 2027);
    PhoneEdit(QStringLiteral("p-1"), QStringLiteral("Vier dort geändert"));
    PhoneDelete(QStringLiteral("p-2"));
    PhoneAdd(QStringLiteral("p-3"), QStringLiteral("Sieben"));
    proxy_->Set({}, true, GetParam());
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.AddedHere, 1);
    EXPECT_EQ(r.ChangedHere, 1);
    EXPECT_EQ(r.DeletedHere, 1);
    EXPECT_EQ(r.AddedThere, 1);
    EXPECT_EQ(r.ChangedThere, 1);
    EXPECT_EQ(r.DeletedThere, 1);
    const Counts expected{
        {"Drei", 1}, {"Eins hier geändert", 1}, {"Sechs", 1}, {"Sieben", 1}, {"Vier dort geändert", 1}};
    EXPECT_EQ(Here(), expected);
    EXPECT_EQ(There(), expected);
    // Found out once: the next syncs of the day go straight to the listing.
    EXPECT_TRUE(Answered(proxy_->Log(), "REPORT", GetParam()).isEmpty())
        << proxy_->Log().join(QLatin1Char('\n')).toStdString();
    proxy_->Set({}, true, GetParam());
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.Requests, 1);
    EXPECT_EQ(Here(), expected);
}

INSTANTIATE_TEST_SUITE_P(Refusals, SyncWithoutReportTest, ::testing::Values(403, 501),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Status" + std::to_string(info.param);
                         });

// A sync token the server no longer takes (403 or 409 with the valid-sync-token
// precondition): everything is listed again, nothing lost or doubled.
TEST_F(SyncFaultTest, AnExpiredTokenListsEverythingAgain) {
    StartProxied();
    Add("Hier", 2, 3, 2027);
    PhoneAdd(QStringLiteral("dort-1"), QStringLiteral("Dort"));
    PhoneAdd(QStringLiteral("dort-2"), QStringLiteral("Weg"));
    ASSERT_TRUE(Sync().Ok);
    std::string here = "Hier";
    for (const int status : {403, 409}) {
        Fault expired = On("REPORT", "radicale.org/ns/sync/", 0, "status", status);
        expired.Answer = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                        "<D:error xmlns:D=\"DAV:\"><D:valid-sync-token/></D:error>\n");
        proxy_->Set({expired});
        const QString added = QStringLiteral("neu-%1").arg(status);
        PhoneAdd(added, added);
        ChangeText(here, "Hier " + std::to_string(status));
        here = "Hier " + std::to_string(status);
        if (status == 403) {
            PhoneDelete(QStringLiteral("dort-2"));
        }
        const SyncReport r = Sync();
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        EXPECT_EQ(r.AddedHere, 1) << status;
        EXPECT_EQ(r.ChangedThere, 1) << status;
        EXPECT_EQ(Answered(proxy_->Log(), "REPORT", status).size(), 1) << status;
    }
    const Counts expected{{"Dort", 1}, {"Hier 409", 1}, {"neu-403", 1}, {"neu-409", 1}};
    EXPECT_EQ(Here(), expected);
    EXPECT_EQ(There(), expected);
}

// Two syncs of the same database at once (two processes): the second is
// refused with its message while the first runs, and nothing is doubled; once
// the first has ended (here: killed), the next sync runs.
TEST_F(SyncFaultTest, ASecondSyncOfTheSameDatabaseIsRefusedWhileTheFirstRuns) {
    StartProxied();
    Add("Hier", 2, 3, 2027);
    PhoneAdd(QStringLiteral("dort-1"), QStringLiteral("Dort"));
    proxy_->Set({On("REPORT", "sync-collection", 1, "stall")});
    const QStringList args{QString::fromStdString(dir_.Path()), account_.CalendarUrl.toString(), account_.User,
                           account_.Password};
    QProcess first;
    first.start(QStringLiteral(MIRVALO_SYNC_TOOL), args);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return !proxy_->Log().filter(QStringLiteral("stall")).isEmpty(); }, 60000))
        << "the first sync did not reach the server";

    QProcess second;
    second.start(QStringLiteral(MIRVALO_SYNC_TOOL), args);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardOutput())
                    .contains(QStringLiteral("Eine andere Synchronisation dieser Datenbank läuft gerade")));
    SyncReport r = Sync();
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Busy);
    EXPECT_EQ(r.Requests, 0);
    EXPECT_TRUE(There().count("Hier") == 0);
    EXPECT_EQ(Here(), (Counts{{"Hier", 1}}));

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Here(), (Counts{{"Dort", 1}, {"Hier", 1}}));
    EXPECT_EQ(Here(), There());
}
