/*
 * Gives a test two sides of one calendar, a local database and a CalDAV server, with helpers that
 * change or read either one. A typical test calls StartServer, alters one side or both, runs Sync
 * and compares what the two then hold. StartServer has to come first, because it opens the
 * database, fills the account that Sync hands to the engine and creates the server the phone
 * helpers talk to. Local texts are converted from UTF-8 to code page 1252 on the way in and back
 * on the way out, so tests compare UTF-8 strings.
 */
#pragma once
// A database in a temporary folder beside a CalDAV server, and one sync at a time.
#include "SyncServers.h"
#include "platform/Cp1252.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "support/CoreTestDir.h"
#include "sync/SyncEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <map>

namespace mirvalo::test {

class SyncTest : public ::testing::Test {
protected:
    void StartServer(DavServer::Kind kind = DavServer::Kind::Radicale, bool https = false) {
        Timing::Get().openPauseMs = 0;
        std::string why;
        server_ = DavServer::Start(kind, https, &why);
        ASSERT_TRUE(server_) << why;
        db_.SetDirectory(dir_.Path());
        ASSERT_TRUE(db_.Open(5000));
        account_.CalendarUrl = server_->CalendarUrl();
        account_.User = server_->User();
        account_.Password = server_->Password();
        account_.TimeoutMs = 60000;
    }
    // Timing is shared by the whole process, so the zero pause set in StartServer would otherwise
    // carry over into later tests.
    void TearDown() override { Timing::Reset(); }

    // Each call builds a fresh engine, so what one sync passes on to the next has to lie in the
    // database, the folder or the account. On a timeout the test is marked failed but goes on with
    // a default report.
    SyncReport Sync(const std::function<void(SyncEngine&)>& setup = {}) {
        SyncEngine engine(db_, dir_.Path(), account_, &nam_);
        // A fixed today keeps results independent of the real date; PhoneAdd's default event on 10
        // January 2027 then lies eight days ahead. As setup runs afterwards, a test can still
        // choose another day.
        engine.Mapping.Today = QDate(2027, 1, 2);
        if (setup) {
            setup(engine);
        }
        SyncReport report;
        bool done = false;
        // Connected before Start(), so that a sync which ends inside that call is noticed too.
        QObject::connect(&engine, &SyncEngine::Finished, [&](const SyncReport& r) {
            report = r;
            done = true;
        });
        engine.Start();
        EXPECT_TRUE(WaitFor([&] { return done; }, 180000)) << "sync did not end";
        return report;
    }

    // The date is given day first: 10, 1, 2027 is 10 January 2027. The default time is five
    // blanks, the width of a time such as "10:00".
    TKalRec Add(const std::string& text, int day, int month, int year, const std::string& time = "     ",
                const std::string& memo = "") {
        TKalRec r;
        r.Day = static_cast<std::uint16_t>(day);
        r.Month = static_cast<std::uint16_t>(month);
        r.Year = static_cast<std::uint16_t>(year);
        r.ShowMonth = r.Month;
        r.ShowYear = r.Year;
        r.Time = time;
        r.EndTime = "     ";
        r.Text = Utf8ToCp1252(text);
        r.Memo = Utf8ToCp1252(memo);
        r.Owner = "anna";
        r.RemindBefore = 2;
        db_.AddTermin(r);
        return r;
    }

    // Active appointments here: text -> count.
    std::map<std::string, int> Here() {
        // Counting instead of collecting names makes duplicates visible: two appointments "Kino"
        // give {"Kino": 2}.
        std::map<std::string, int> out;
        for (const TKalRec& r : db_.SelectTermine(TKalRec::Template())) {
            if (r.State != 'L') {
                ++out[Cp1252ToUtf8(r.Text.view())];
            }
        }
        return out;
    }
    // Takes the first record with this text and, unlike Here(), does not pass over state 'L'. If
    // none matches, the test is marked failed and an empty record comes back, so the caller runs
    // on.
    TKalRec Find(const std::string& text) {
        for (const TKalRec& r : db_.SelectTermine(TKalRec::Template())) {
            if (Cp1252ToUtf8(r.Text.view()) == text) {
                TKalRec full = r;
                db_.ReadTermin(full);
                return full;
            }
        }
        ADD_FAILURE() << "no appointment " << text;
        return {};
    }
    // Events on the server: summary -> count, and the whole list.
    QJsonArray ServerList() { return QJsonDocument::fromJson(server_->Phone({QStringLiteral("list")})).array(); }
    std::map<std::string, int> There() {
        std::map<std::string, int> out;
        for (const auto& v : ServerList()) {
            ++out[v.toObject().value(QStringLiteral("summary")).toString().toStdString()];
        }
        return out;
    }
    // A missing event yields an empty object and no failure, so the caller has to check for it.
    QJsonObject ServerEvent(const QString& summary) {
        for (const auto& v : ServerList()) {
            if (v.toObject().value(QStringLiteral("summary")).toString() == summary) {
                return v.toObject();
            }
        }
        return {};
    }
    void PhoneAdd(const QString& uid, const QString& summary, const QString& extra = {},
                  const QString& start = QStringLiteral("DTSTART:20270110T090000Z\r\nDTEND:20270110T100000Z")) {
        // The extra text stands directly before END:VEVENT and must bring its own line ends, while
        // start gets its last one from the template. Passing the four values in one arg() call
        // keeps a "%1" inside a summary from being replaced again.
        const QString ics = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefon//DE\r\nBEGIN:VEVENT\r\n"
                                           "UID:%1\r\nDTSTAMP:20270101T000000Z\r\n%2\r\nSUMMARY:%3\r\n%4END:VEVENT\r\n"
                                           "END:VCALENDAR\r\n")
                                .arg(uid, start, summary, extra);
        server_->Phone({QStringLiteral("add")}, ics.toUtf8());
    }
    void PhoneEdit(const QString& uid, const QString& summary) {
        server_->Phone({QStringLiteral("edit"), uid, summary});
    }
    void PhoneDelete(const QString& uid) { server_->Phone({QStringLiteral("delete"), uid}); }
    void SetState(const std::string& text, char state) {
        TKalRec r = Find(text);
        r.State = state;
        ASSERT_TRUE(db_.SetTerminState(r));
    }
    void ChangeText(const std::string& text, const std::string& to) {
        TKalRec r = Find(text);
        r.Text = Utf8ToCp1252(to);
        ASSERT_TRUE(db_.UpdateTermin(r));
    }

    // Members are destroyed in reverse order, so the database is gone before the folder it was
    // opened in.
    TestDir dir_;
    TDataBase db_;
    std::unique_ptr<DavServer> server_;
    CalDavAccount account_;
    QNetworkAccessManager nam_;
};

using Counts = std::map<std::string, int>;

} // namespace mirvalo::test
