#include "app/StatistikForm.h"
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "store/Cipher.h"
#include "support/CoreRecords.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

using namespace mirvalo;
using namespace mirvalo::test;

using StatistikTest = ProgramTest;

TEST_F(StatistikTest, CountsEveryStepWithoutWritingAnything) {
    TMainForm main;
    ASSERT_FALSE(main.ConnectFailed());
    main.Settings().user_name = "anna";
    main.SetActivePassword(""); // hands the user name to the database session
    TDataBase& db = main.DataBase();
    // Takes the record by value, so the caller's variable stays as it was.
    auto add = [&](TKalRec r) {
        db.AddTermin(r);
        return r;
    };
    for (int i = 0; i < 6; ++i) {
        TKalRec r = MakeRec(1 + i, 3, 2027);
        r.Owner = i < 4 ? "anna" : "berta";
        add(r);
    }
    add(MakeRec(2, 2, 2027, 0, 0, 0, 'L'));
    add(MakeRec(3, 2, 2027, 0, 0, 0, 'L'));
    TKalRec monthly = MakeRec(1, 0, 0, 0, 0, 0, 'Q'); // acknowledged, out of its window today
    monthly.RemindBefore = 0;
    add(monthly);
    TKalRec memo = MakeRec(16, 12, 2026); // tomorrow: in the reminder
    memo.RemindBefore = 3;
    memo.Memo = "Notiz";
    memo.Secret = CheckValue("sesam");
    memo.Text = EncipherText("geheim", "sesam");
    add(memo);
    for (const char* category : {"Arzt", "arzt", "Verein"}) {
        TKontakteRec k;
        k.Name = "K";
        k.Kategorie = category;
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // text.
        k.Memo = category == std::string("Verein") ? "Mitgliedsnummer 12" : "";
        db.AddKontakt(k);
    }
    TKontakteRec gone;
    gone.Name = "weg";
    db.AddKontakt(gone);
    gone.State = 'L';
    ASSERT_TRUE(db.SetKontaktState(gone));
    // Taken after the last insert, so only the statistics could cause a difference.
    const std::string before = ReadFile(home.File("kalender.db"));

    TStatistikForm form(&main);
    form.show();
    EXPECT_TRUE(form.Timer()->isActive());
    form.close(); // not before the count is done
    EXPECT_TRUE(form.isVisible());
    form.TimerTimer();
    struct Expect {
        int step;
        int count;
    };
    // Steps 1 to 4 split the 10 appointments into 7 active, 1 acknowledged and 2 in state L. Of 4
    // contacts in step 12, 3 are left in step 13; "Arzt" and "arzt" count as one category, which
    // makes 2 in step 14.
    for (const Expect& e : {Expect{1, 10}, Expect{2, 7}, Expect{3, 1}, Expect{4, 2}, Expect{5, 1}, Expect{6, 0},
                            Expect{7, 1}, Expect{8, 0}, Expect{9, 0}, Expect{10, 0}, Expect{12, 4}, Expect{13, 3},
                            Expect{14, 2}, Expect{15, 1}, Expect{16, 1}, Expect{17, 0}, Expect{18, 6}, Expect{19, 4}}) {
        EXPECT_EQ(form.StepLabel(e.step)->text(), QString::number(e.count)) << e.step;
    }
    // What remains is the total without state L: 10 - 2 appointments and 4 - 1 contacts.
    EXPECT_EQ(form.RemainingAppointments()->text(), QStringLiteral("8"));
    EXPECT_EQ(form.RemainingContacts()->text(), QStringLiteral("3"));
    EXPECT_EQ(form.ProgressBar()->value(), 0);
    EXPECT_EQ(ReadFile(home.File("kalender.db")), before); // nothing re-activated
    form.close();
    EXPECT_FALSE(form.isVisible());

    // Same data, new password: steps 10 and 17, both 0 before, now include the enciphered memo.
    main.SetActivePassword("sesam");
    TStatistikForm again(&main);
    again.TimerTimer();
    EXPECT_EQ(again.StepLabel(17)->text(), QStringLiteral("1"));
    EXPECT_EQ(again.StepLabel(10)->text(), QStringLiteral("1")); // the password opens the due one
}

TEST_F(StatistikTest, SitsInTheScreenCentreAndCutsNoLabelAtLargeCounts) {
    TMainForm main;
    ASSERT_FALSE(main.ConnectFailed());
    main.move(0, 0);
    TStatistikForm form(&main);
    for (QLabel* value : form.findChildren<QLabel*>()) {
        if (value->objectName().startsWith(QStringLiteral("LabelStep")) || value->text() == u"0") {
            value->setText(QStringLiteral("150000"));
        }
    }
    form.show();
    form.layout()->activate();
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((form.frameGeometry().center() - screenCentre).manhattanLength(), 4);
    form.hide();
}
