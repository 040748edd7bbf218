// Each kind of change on each side and on both, against Radicale; the other
// device is python3-caldav.
#include "SyncFixture.h"
#include "app/DbMaintenance.h"

#include <QFileInfo>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Holds more than a local appointment shows: two attendees, two alarms, a place and an X-
// property. The tests use it to see whether writing an event back keeps them. UID and summary are
// passed separately to PhoneAdd.
const QString kMeeting =
    QStringLiteral("ORGANIZER;CN=Chefin:mailto:chefin@example.org\r\n"
                   "ATTENDEE;CN=Anna;PARTSTAT=ACCEPTED:mailto:anna@example.org\r\n"
                   "ATTENDEE;CN=Bert;PARTSTAT=NEEDS-ACTION:mailto:bert@example.org\r\n"
                   "CATEGORIES:Arbeit\r\nX-TELEFON-FARBE:blau\r\nLOCATION:Raum 1\r\nDESCRIPTION:Tagesordnung\r\n"
                   "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n"
                   "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:b\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n");

} // namespace

// One story in steps, each built on what the last sync left, so the steps cannot be reordered.
// After each change the counters of the report tell which direction it took, and comparing Here()
// with There() shows that both sides agree.
TEST_F(SyncTest, ChangesOnEachSideReachTheOtherAndAMeetingKeepsItsAttendees) {
    StartServer();
    Add("Zahnarzt", 5, 3, 2027, "09:30", "Zeile 1\r\nZeile 2");
    // These two carry zeros in the date, one for the year, the other for month and year. Each must
    // reach the server as a single event, and the zero year must still be there after the sync.
    Add("Geburtstag Oma", 24, 12, 0);
    Add("Miete", 1, 0, 0);
    PhoneAdd(QStringLiteral("meeting-1"), QStringLiteral("Besprechung"), kMeeting);

    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    // Three local appointments go up and the meeting comes down.
    EXPECT_EQ(r.AddedThere, 3);
    EXPECT_EQ(r.AddedHere, 1);
    EXPECT_EQ(There(), (Counts{{"Besprechung", 1}, {"Geburtstag Oma", 1}, {"Miete", 1}, {"Zahnarzt", 1}}));
    EXPECT_EQ(Here(), There());
    const TKalRec meeting = Find("Besprechung");
    EXPECT_EQ(meeting.Day, 10);
    EXPECT_EQ(meeting.Time.view(), "10:00"); // 09:00 UTC in Berlin
    // The alarm one day ahead arrives as 1. The second one, 15 minutes ahead, must survive on the
    // server, which is checked after the edit below.
    EXPECT_EQ(meeting.RemindBefore, 1);
    EXPECT_EQ(meeting.Memo, "Tagesordnung");
    const TKalRec oma = Find("Geburtstag Oma");
    EXPECT_EQ(oma.Year, 0);
    // The local line break \r\n arrives on the server as a plain \n.
    EXPECT_EQ(ServerEvent(QStringLiteral("Zahnarzt")).value(QStringLiteral("description")).toString(),
              QStringLiteral("Zeile 1\nZeile 2"));

    // Nothing changed: one request.
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    // A sync with nothing to do must be done after asking the server once.
    EXPECT_EQ(r.Requests, 1);
    EXPECT_EQ(r.AddedHere + r.AddedThere + r.ChangedHere + r.ChangedThere, 0);

    // Edited here: only the summary changes on the server.
    ChangeText("Besprechung", "Besprechung verschoben");
    ChangeText("Miete", "Miete zahlen");
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.ChangedThere, 2);
    const QJsonObject ev = ServerEvent(QStringLiteral("Besprechung verschoben"));
    EXPECT_EQ(ev.value(QStringLiteral("attendees")).toInt(), 2);
    EXPECT_EQ(ev.value(QStringLiteral("alarms")).toInt(), 2);
    EXPECT_TRUE(ev.value(QStringLiteral("x")).toArray().contains(QStringLiteral("X-TELEFON-FARBE")));
    // Organizer and place are looked for in the event's raw text, under the UID it was created
    // with; the edit here must not have replaced the event by a new one.
    const QByteArray raw = server_->Phone({QStringLiteral("raw"), QStringLiteral("meeting-1")});
    EXPECT_TRUE(raw.contains("ORGANIZER")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("Raum 1"));

    // Edited there.
    PhoneEdit(QStringLiteral("meeting-1"), QStringLiteral("Besprechung im Saal"));
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.ChangedHere, 1);
    EXPECT_EQ(Here(), There());

    // Deleted here, then there.
    SetState("Zahnarzt", 'L');
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.DeletedThere, 1);
    EXPECT_EQ(There().count("Zahnarzt"), 0u);
    PhoneDelete(QStringLiteral("meeting-1"));
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.DeletedHere, 1);
    // A deletion on the server only sets the state here. Find still returns the record, while
    // Here() no longer counts it.
    EXPECT_EQ(Find("Besprechung im Saal").State, 'L'); // recoverable until the reorganisation
    EXPECT_EQ(Here(), (Counts{{"Geburtstag Oma", 1}, {"Miete zahlen", 1}}));
    EXPECT_EQ(Here(), There());
}

// The server's version keeps its summary and the local one becomes a second appointment with the
// prefix "Konflikt: ", on both sides.
TEST_F(SyncTest, BothSidesChangedKeepsBothVersions) {
    StartServer();
    Add("Termin A", 7, 2, 2027, "10:00");
    ASSERT_TRUE(Sync().Ok);
    // The calendar holds one event at this point, so the first entry is the right one.
    const QString uid = ServerList().at(0).toObject().value(QStringLiteral("uid")).toString();
    ChangeText("Termin A", "Termin A hier");
    PhoneEdit(uid, QStringLiteral("Termin A dort"));
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    ASSERT_EQ(r.Conflicts.size(), 1u);
    EXPECT_EQ(Here(), (Counts{{"Konflikt: Termin A hier", 1}, {"Termin A dort", 1}}));
    EXPECT_EQ(Here(), There());
    r = Sync();
    // The conflict must be settled in one sync. If the copy or its link were still open, a further
    // sync would need more than one request.
    EXPECT_EQ(r.Requests, 1);
}

// Covers both directions in one sync: "Eins" is deleted here and edited there, "Zwei" edited here
// and deleted there. Each time the edit must win and bring the appointment back to the side that
// deleted it.
TEST_F(SyncTest, DeletedOnOneSideChangedOnTheOtherKeepsTheChange) {
    StartServer();
    Add("Eins", 7, 2, 2027);
    Add("Zwei", 8, 2, 2027);
    ASSERT_TRUE(Sync().Ok);
    QString uidZwei;
    for (const auto& v : ServerList()) {
        if (v.toObject().value(QStringLiteral("summary")).toString() == QStringLiteral("Zwei")) {
            uidZwei = v.toObject().value(QStringLiteral("uid")).toString();
        }
    }
    QString uidEins = ServerList().at(0).toObject().value(QStringLiteral("uid")).toString();
    SetState("Eins", 'L');
    PhoneEdit(uidEins, QStringLiteral("Eins geändert"));
    ChangeText("Zwei", "Zwei geändert");
    PhoneDelete(uidZwei);
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    // Both count as conflicts, but no copy with a prefix appears, because only one version of each
    // is left to keep.
    EXPECT_EQ(r.Conflicts.size(), 2u);
    EXPECT_EQ(Here(), (Counts{{"Eins geändert", 1}, {"Zwei geändert", 1}}));
    EXPECT_EQ(Here(), There());
}

TEST_F(SyncTest, FirstSyncIntoAFilledCalendarMatchesWhatBothHold) {
    StartServer();
    // The end date of an all-day event is exclusive, so 1 March to 2 March is one day. That equals
    // the local "Gleich" of 1 March without a time, and the two must be joined instead of doubled.
    PhoneAdd(QStringLiteral("same-1"), QStringLiteral("Gleich"), {},
             QStringLiteral("DTSTART;VALUE=DATE:20270301\r\nDTEND;VALUE=DATE:20270302"));
    PhoneAdd(QStringLiteral("other-1"), QStringLiteral("Nur dort"));
    TKalRec same = Add("Gleich", 1, 3, 2027);
    // No alarm is passed for the phone's event, so the reminder is set to 0 here to give both the
    // same content.
    same.RemindBefore = 0;
    ASSERT_TRUE(db_.UpdateTermin(same));
    Add("Nur hier", 2, 3, 2027);
    SyncQuestion asked;
    int questions = 0;
    SyncReport r = Sync([&](SyncEngine& e) {
        // Returning true lets the sync go on. The question is copied so that its numbers can be
        // checked after the sync: one pair matched, "Nur hier" goes up, "Nur dort" comes down.
        e.Confirm = [&](const SyncQuestion& q) {
            asked = q;
            ++questions;
            return true;
        };
    });
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(asked.FirstSync);
    EXPECT_EQ(asked.Matched, 1);
    EXPECT_EQ(asked.ToServer, 1);
    EXPECT_EQ(asked.FromServer, 1);
    EXPECT_EQ(Here(), (Counts{{"Gleich", 1}, {"Nur dort", 1}, {"Nur hier", 1}}));
    EXPECT_EQ(Here(), There());
}

TEST_F(SyncTest, WithoutSyncTokensAndWithAnExpiredTokenNothingIsDoubled) {
    StartServer();
    // Without sync tokens the engine has to find changes another way. The phone's edit must arrive
    // as a change of the known appointment, not as a second one.
    account_.UseSyncCollection = false;
    Add("Hier", 2, 3, 2027);
    PhoneAdd(QStringLiteral("dort-1"), QStringLiteral("Dort"));
    ASSERT_TRUE(Sync().Ok);
    PhoneEdit(QStringLiteral("dort-1"), QStringLiteral("Dort neu"));
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Here(), (Counts{{"Dort neu", 1}, {"Hier", 1}}));

    account_.UseSyncCollection = true;
    ASSERT_TRUE(Sync().Ok);
    {
        SyncState state;
        ASSERT_TRUE(state.Open(dir_.File(kSyncStateFileName)));
        state.SetSyncToken("http://radicale.org/ns/sync/abgelaufen");
    }
    // Deleted while the stored token is useless. The sync cannot get this deletion as a difference
    // since that token, yet it must notice it and must not take the other events for new ones.
    PhoneDelete(QStringLiteral("dort-1"));
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.DeletedHere, 1);
    EXPECT_EQ(Here(), (Counts{{"Hier", 1}}));
    EXPECT_EQ(Here(), There());
}

// The hook edits the event on the server just as the engine is about to write its own version. The
// result has to be the same as for a conflict known from the start: both texts kept on both sides.
TEST_F(SyncTest, AServerChangeBetweenListingAndWritingIsAConflictNotAnOverwrite) {
    StartServer();
    Add("Termin", 7, 2, 2027);
    ASSERT_TRUE(Sync().Ok);
    const QString uid = ServerList().at(0).toObject().value(QStringLiteral("uid")).toString();
    ChangeText("Termin", "Termin hier");
    bool changed = false;
    SyncReport r = Sync([&](SyncEngine& e) {
        e.OnStep = [&](const char* step) {
            // The flag allows one edit only. Further "put" steps in the same sync, such as those
            // that settle the conflict, would otherwise change the server again.
            if (std::string(step) == "put" && !changed) {
                changed = true;
                PhoneEdit(uid, QStringLiteral("Termin dort"));
            }
        };
    });
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.Conflicts.size(), 1u);
    EXPECT_EQ(Here(), (Counts{{"Konflikt: Termin hier", 1}, {"Termin dort", 1}}));
    EXPECT_EQ(Here(), There());
}

TEST_F(SyncTest, AWrongPasswordChangesNothing) {
    StartServer();
    Add("Hier", 2, 3, 2027);
    account_.Password = QStringLiteral("falsch");
    const SyncReport r = Sync();
    EXPECT_FALSE(r.Ok);
    // The message has to name the password, so that the user knows what to correct.
    EXPECT_TRUE(r.Message.contains(QStringLiteral("Passwort"))) << r.Message.toStdString();
    EXPECT_TRUE(There().empty());
}

TEST_F(SyncTest, DiscoveryListsTheCalendarsByName) {
    StartServer();
    CalDavClient client(&nam_);
    client.SetCredentials(server_->User(), server_->Password());
    DiscoveryResult result;
    bool done = false;
    // The answer comes through a callback, so the result is copied and a flag set, and the test
    // waits up to 60 seconds for it. The locals caught by reference must live until then.
    DiscoverCalendars(client, server_->Base(), [&](const DiscoveryResult& r) {
        result = r;
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done; }, 60000));
    ASSERT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    // ASSERT, because the lines below access the first element.
    ASSERT_EQ(result.Calendars.size(), 1u);
    EXPECT_EQ(result.Calendars[0].DisplayName, QStringLiteral("Mein Kalender"));
    EXPECT_EQ(result.Calendars[0].Url.path(), server_->CalendarUrl().path());
}

TEST_F(SyncTest, EncipheredAppointmentsAndSpecialDaysStayHere) {
    StartServer();
    // Add has already stored the record, so the changed field needs UpdateTermin before the sync
    // can see it. A filled Secret and the owner "SYSTEM" each keep an appointment off the server;
    // only "Offen" may arrive.
    TKalRec secret = Add("xMiUvKjZ", 3, 3, 2027);
    secret.Secret = "abcdefgh";
    ASSERT_TRUE(db_.UpdateTermin(secret));
    TKalRec special = Add("Muttertag", 9, 5, 2027);
    special.Owner = "SYSTEM";
    ASSERT_TRUE(db_.UpdateTermin(special));
    Add("Offen", 4, 3, 2027);
    ASSERT_TRUE(Sync().Ok);
    EXPECT_EQ(There(), (Counts{{"Offen", 1}}));
}

TEST_F(SyncTest, AServerSeriesBecomesReadOnlyDatesAndIsNeverWrittenBack) {
    StartServer();
    PhoneAdd(QStringLiteral("weekly-1"), QStringLiteral("Chor"),
             QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4\r\nATTENDEE:mailto:x@example.org\r\n"),
             QStringLiteral("DTSTART:20270104T180000Z\r\nDTEND:20270104T190000Z"));
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Here(), (Counts{{"Chor", 4}}));
    EXPECT_TRUE(SyncEngine::IsServerSeries(Find("Chor")));
    // A local edit of one date must not go up; the server keeps its one "Chor".
    ChangeText("Chor", "Chor hier");
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(There(), (Counts{{"Chor", 1}}));
    PhoneEdit(QStringLiteral("weekly-1"), QStringLiteral("Chorprobe"));
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    // The phone's edit replaces all four dates, including the one changed here, and leaves no
    // conflict copy.
    EXPECT_EQ(Here(), (Counts{{"Chorprobe", 4}}));
}

// The phone deletes 13 of 14 events and only T0 remains. Before doing the same here the engine has
// to ask, and the answer false must leave all 14 appointments in place.
TEST_F(SyncTest, AMassDeletionAsksFirstAndNoStopsIt) {
    StartServer();
    for (int i = 0; i < 14; ++i) {
        Add("T" + std::to_string(i), i + 1, 4, 2027);
    }
    ASSERT_TRUE(Sync().Ok);
    for (const auto& v : ServerList()) {
        if (v.toObject().value(QStringLiteral("summary")).toString() != QStringLiteral("T0")) {
            PhoneDelete(v.toObject().value(QStringLiteral("uid")).toString());
        }
    }
    SyncQuestion asked;
    SyncReport r = Sync([&](SyncEngine& e) {
        e.Confirm = [&](const SyncQuestion& q) {
            asked = q;
            return false;
        };
    });
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_TRUE(asked.MassDeletion);
    EXPECT_EQ(asked.DeleteHere, 13);
    EXPECT_EQ(Here().size(), 14u);
}

TEST_F(SyncTest, ALostOrDamagedStateDeletesNothingAndDoublesNothing) {
    StartServer();
    Add("Eins", 1, 3, 2027);
    PhoneAdd(QStringLiteral("zwei-1"), QStringLiteral("Zwei"));
    ASSERT_TRUE(Sync().Ok);
    // The state file is overwritten with bytes that are no database. The -wal file is removed as
    // well, so that SQLite finds no earlier pages in the log. With the links lost, both
    // appointments must be matched by content again.
    test::WriteFile(dir_.File(kSyncStateFileName), std::string(4096, 'x'));
    std::remove(dir_.File(std::string(kSyncStateFileName) + "-wal").c_str());
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.Matched, 2);
    EXPECT_EQ(Here(), (Counts{{"Eins", 1}, {"Zwei", 1}}));
    EXPECT_EQ(Here(), There());
}

// Runs the main steps against a second kind of server, so that the engine does not depend on the
// habits of the first.
TEST_F(SyncTest, XandikosSyncsBothWays) {
    StartServer(DavServer::Kind::Xandikos);
    Add("Hier", 2, 3, 2027, "08:15");
    PhoneAdd(QStringLiteral("dort-1"), QStringLiteral("Dort"), kMeeting);
    SyncReport r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Here(), (Counts{{"Dort", 1}, {"Hier", 1}}));
    // Both sides make the same change. As the contents agree there is nothing to decide, so
    // neither a conflict nor a copy may result.
    ChangeText("Dort", "Dort neu");
    PhoneEdit(QStringLiteral("dort-1"), QStringLiteral("Dort neu"));
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.Conflicts.size(), 0u); // the same change on both sides
    SetState("Hier", 'L');
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(There(), (Counts{{"Dort neu", 1}}));
    EXPECT_EQ(ServerEvent(QStringLiteral("Dort neu")).value(QStringLiteral("attendees")).toInt(), 2);
    r = Sync();
    EXPECT_EQ(r.Requests, 1);
}

TEST_F(SyncTest, HttpsTakesOnlyTheAcceptedCertificate) {
    StartServer(DavServer::Kind::Radicale, true);
    Add("Sicher", 2, 3, 2027);
    SyncReport r = Sync();
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.CertificateRejected);
    // The refused sync reports the fingerprint it met. Only once that is entered in the account
    // does the same sync succeed.
    EXPECT_EQ(r.PeerFingerprint, server_->Fingerprint());
    EXPECT_TRUE(r.Message.contains(QStringLiteral("Zertifikat"))) << r.Message.toStdString();

    account_.AcceptedFingerprint = server_->Fingerprint();
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(There(), (Counts{{"Sicher", 1}}));

    // Accepting one certificate must not open the way for the next: after the change the stored
    // fingerprint no longer fits and the sync is refused again.
    ASSERT_TRUE(server_->ChangeCertificate());
    account_.CalendarUrl = server_->CalendarUrl();
    ChangeText("Sicher", "Sicher neu");
    r = Sync();
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.CertificateRejected) << r.Message.toStdString();
}

// CheckUrl returns an empty text for a permitted address and a reason otherwise. It is asked
// directly, so no server is needed. The last line repeats the first address with the explicit
// permission set.
TEST_F(SyncTest, PlainHttpGoesOnlyToThisMachine) {
    CalDavClient client(&nam_);
    EXPECT_FALSE(client.CheckUrl(QUrl(QStringLiteral("http://example.org/cal/"))).isEmpty());
    EXPECT_TRUE(client.CheckUrl(QUrl(QStringLiteral("http://127.0.0.1:5232/cal/"))).isEmpty());
    EXPECT_TRUE(client.CheckUrl(QUrl(QStringLiteral("https://example.org/cal/"))).isEmpty());
    client.SetAllowInsecureHttp(true);
    EXPECT_TRUE(client.CheckUrl(QUrl(QStringLiteral("http://example.org/cal/"))).isEmpty());
}

// A reorganisation, an import or "Neu anlegen" gives every appointment a new
// KalId in a new kalender.db. The links of the state then name other
// appointments or none: the next sync must match by content again, and must
// neither delete nor overwrite what the server holds.
TEST_F(SyncTest, AfterARebuildTheStateIsPutAsideAndNothingOnTheServerIsLostOrOverwritten) {
    StartServer();
    // Marked as deleted before the first sync, so it does not reach the server. It gives the
    // rebuild a record to drop ahead of the others.
    TKalRec gone = Add("Entfällt", 1, 2, 2027); // purged by the reorganisation
    gone.State = 'L';
    ASSERT_TRUE(db_.SetTerminState(gone));
    Add("Eins", 2, 2, 2027);
    Add("Zwei", 3, 2, 2027);
    PhoneAdd(QStringLiteral("meeting-1"), QStringLiteral("Besprechung"), kMeeting);
    ASSERT_TRUE(Sync().Ok);
    ASSERT_EQ(There(), (Counts{{"Besprechung", 1}, {"Eins", 1}, {"Zwei", 1}}));

    TestDir backup;
    // The fixed date lies before the February appointments, so the result does not depend on the
    // day the test is run.
    const RebuildResult rebuilt = ReorganiseDatabase(db_, backup.Path(), QDateTime(QDate(2027, 1, 2), QTime(9, 0)));
    ASSERT_EQ(rebuilt.step, RebuildStep::Done) << rebuilt.detail;
    // Makes sure the rebuild itself kept the contents, so a difference further down comes from the
    // sync.
    ASSERT_EQ(Here(), (Counts{{"Besprechung", 1}, {"Eins", 1}, {"Zwei", 1}}));

    SyncQuestion asked;
    SyncReport r = Sync([&](SyncEngine& e) {
        e.Confirm = [&](const SyncQuestion& q) {
            asked = q;
            // Agreeing to everything makes the test stricter: a wrongly planned deletion would
            // really be carried out and show in the counts below.
            return true;
        };
    });
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_TRUE(r.StateReset);
    EXPECT_EQ(asked.DeleteThere, 0);
    // All three sums must be 0, as nothing may be written to the server; the three appointments
    // are only linked anew.
    EXPECT_EQ(r.DeletedThere + r.ChangedThere + r.AddedThere, 0);
    EXPECT_EQ(r.Matched, 3);
    EXPECT_EQ(There(), (Counts{{"Besprechung", 1}, {"Eins", 1}, {"Zwei", 1}}));
    EXPECT_EQ(Here(), There());
    EXPECT_EQ(ServerEvent(QStringLiteral("Besprechung")).value(QStringLiteral("attendees")).toInt(), 2);
    // The old state is kept under another name instead of being thrown away.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir_.File(std::string(kSyncStateFileName) + ".vorher"))));

    // The state now belongs to the new files: the sync after it changes nothing.
    r = Sync();
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_FALSE(r.StateReset);
    EXPECT_EQ(r.Requests, 1);
}
