/*
 * Checks the texts, captions, images and membership rules of the appointment lists by calling the
 * functions directly, with no window and no database. Records come from MakeRec and are adjusted
 * field by field. A list is described by a ListParams, whose kind and filters decide both its
 * caption and which records belong to it. Expected values mix single-byte strings, where \xE4 is
 * an a-umlaut, with QString, so a changed conversion between the two shows up here.
 */
#include "views/ListRows.h"
#include "dates/Helper.h"
#include "store/Cipher.h"
#include "support/CoreRecords.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

TEST(ListRows, CellsOfOneOffSpanPeriodicAndEncipheredRows) {
    TKalRec r = MakeRec(15, 3, 2024);
    // The date cell takes its month and year from ShowMonth and ShowYear, not from Month and Year;
    // a periodic record has to be projected onto a concrete month before it can show a full date.
    r.ShowMonth = 3, r.ShowYear = 2024;
    r.Time = "10:00";
    r.EndTime = "11:30";
    r.MemoId = 7;
    // Blanks around the owner must not reach the cell: "  anna " becomes "anna".
    r.Owner = "  anna ";
    EXPECT_EQ(ListRowTexts(r, "", false), (std::array<std::string, 9>{"Fr, 15.03.2024", "10:00 - 11:30", "Termin", "A",
                                                                      "E", "M", " ", " ", "anna"}));

    // MakeRec takes start day, month and year, then the end date; this span crosses the year, so
    // the start and the end need different years in the cell.
    TKalRec span = MakeRec(24, 12, 2024, 2, 1, 2025);
    span.ShowMonth = 12, span.ShowYear = 2024;
    span.KontId = 3;
    const auto s = ListRowTexts(span, "", false);
    EXPECT_EQ(s[0], "Di, 24.12.2024 - 02.01.2025");
    // Without times the cell holds five blanks, the width of "10:00", and not an empty string.
    EXPECT_EQ(s[1], "     ");
    EXPECT_EQ(s[6], "K");
    EXPECT_EQ(ListRowTexts(span, "", true)[0], "24.12.2024 - 02.01.2025"); // rebuilt after a change

    TKalRec yearly = MakeRec(1, 8, 0); // a list of spans projects nothing
    EXPECT_EQ(ListRowTexts(yearly, "", false)[0], "??, 01.00.0000");
    EXPECT_EQ(ListRowTexts(yearly, "", true)[0], "?? , 01.00.0000");

    TKalRec secret = MakeRec(15, 3, 2024);
    secret.ShowMonth = 3, secret.ShowYear = 2024;
    // Secret and Text must come from the same password: the first decides whether a password fits,
    // the second holds the enciphered text.
    secret.Secret = CheckValue("sesam");
    secret.Text = EncipherText("Geheimtreffen", "sesam");
    EXPECT_EQ(ListRowTexts(secret, "sesam", false)[2], "Geheimtreffen");
    EXPECT_EQ(ListRowTexts(secret, "sesam", false)[7], "V");
    // A password that does not fit gives the placeholder, not wrongly deciphered characters. The
    // mark in cell 7 follows the same decision: "V" when readable, "G" when not.
    EXPECT_EQ(ListRowTexts(secret, "falsch", false)[2], "##### geheim! #####");
    EXPECT_EQ(ListRowTexts(secret, "", false)[7], "G");
    EXPECT_FALSE(Readable(secret, ""));
    EXPECT_TRUE(Readable(secret, "sesam"));

    // The second argument is the distance in days, negative for the past. The image rises with it
    // from 0 for -5 to 4 for 9, yesterday, today and tomorrow each having their own.
    EXPECT_EQ(ListStateImage(kListReminder, -5), 0);
    EXPECT_EQ(ListStateImage(kListReminder, -1), 1);
    EXPECT_EQ(ListStateImage(kListReminder, 0), 2);
    EXPECT_EQ(ListStateImage(kListReminder, 1), 3);
    EXPECT_EQ(ListStateImage(kListReminder, 9), 4);
    // An overdue list ignores the distance, so 9 gives 0 here where the reminder list gave 4; a
    // day list gets -1.
    EXPECT_EQ(ListStateImage(kListOverdue, 9), 0);
    EXPECT_EQ(ListStateImage(kListDay, 0), -1);
}

TEST(ListRows, CaptionsByKindAndFilter) {
    ListParams day;
    day.ListDate = DateValueFromParts(25, 12, 2024);
    day.HolidayText = "1. Weihnachtstag";
    // '*' switches a filter off and adds no word to the caption, so only "monatlich" appears; the
    // holiday follows in its own parentheses.
    day.PeriodFilter = 'M';
    day.StateFilter = '*';
    EXPECT_EQ(ListCaption(day),
              QStringLiteral("Liste: Termine für Mittwoch, 25. Dezember 2024 (monatlich) (1. Weihnachtstag)"));
    day.StateFilter = 'A';
    day.PeriodFilter = '*';
    day.HolidayText.clear();
    EXPECT_EQ(ListCaption(day), QStringLiteral("Liste: Termine für Mittwoch, 25. Dezember 2024 (aktiv)"));
    // The state is the first argument but the period is named first in the text, joined by a
    // comma. The result is single-byte text, unlike the QString caption.
    EXPECT_EQ(FilterText('L', 'J'), "j\xE4hrlich, zu l\xF6schend");
    EXPECT_EQ(FilterText('*', '*'), "");

    struct Case {
        int kind;
        const char16_t* caption;
    };
    // Each case gets the same search text, but only the kListText caption may show it; there the
    // single byte \xE4 must arrive as U+00E4.
    for (const Case& c :
         {Case{kListRange, u"Liste: gefundene Termine im selektierten Bereich"},
          Case{kListSpans, u"Liste: gefundene Zeitspannen"},
          Case{kListText, u"Liste: gefundene Texte / Memos (gesucht: K\u00E4se)"},
          Case{kListEncoded, u"Liste: verschlüsselte Termine"}, Case{kListReminder, u"Liste: REMINDER-Termine"},
          Case{kListOverdue, u"Liste: überfällige REMINDER-Termine"}}) {
        ListParams p;
        p.Kind = c.kind;
        p.SearchText = "K\xE4se";
        EXPECT_EQ(ListCaption(p), QString::fromUtf16(c.caption));
    }
}

TEST(ListRows, WhatBelongsToADayOrRangeList) {
    ListParams day;
    day.ListDate = DateValueFromParts(15, 3, 2024);
    struct Case {
        TKalRec rec;
        char state, period;
        bool belongs;
        const char* what;
    };
    TKalRec acknowledged = MakeRec(15, 3, 2024, 0, 0, 0, 'Q');
    // A zero month and year make a record monthly, a zero year alone makes it yearly. The filters
    // are compared with that kind: 'E' turns the monthly record away, 'M' accepts it.
    for (const Case& c : {
             Case{MakeRec(15, 3, 2024), '*', '*', true, "one-off"},
             Case{MakeRec(16, 3, 2024), '*', '*', false, "another day"},
             Case{MakeRec(15, 0, 0), '*', '*', true, "monthly"},
             Case{MakeRec(15, 3, 0), '*', '*', true, "yearly"},
             Case{MakeRec(10, 3, 2024, 20, 3, 2024), '*', '*', true, "span over the day"},
             Case{MakeRec(16, 3, 2024, 20, 3, 2024), '*', '*', false, "span after the day"},
             Case{acknowledged, 'A', '*', false, "state filter"},
             Case{MakeRec(15, 0, 0), '*', 'E', false, "period filter"},
             Case{MakeRec(15, 0, 0), '*', 'M', true, "monthly filter"},
             Case{MakeRec(15, 3, 0), '*', 'J', true, "yearly filter"},
         }) {
        // The same ListParams serves all cases, so both filters are set anew each time and none
        // carries over.
        day.StateFilter = c.state;
        day.PeriodFilter = c.period;
        EXPECT_EQ(MatchesList(day, c.rec), c.belongs) << c.what;
    }
    // No day bounds are set here, and a date in 2030 still belongs; the state filter is what
    // rejects the record in state 'Q'.
    ListParams range;
    range.Kind = kListRange;
    range.StateFilter = 'A';
    EXPECT_TRUE(MatchesList(range, MakeRec(1, 1, 2030)));
    EXPECT_FALSE(MatchesList(range, acknowledged));
    // With its filters left at their defaults the span list accepts the record in state 'Q', even
    // though it has no end date.
    ListParams spans;
    spans.Kind = kListSpans;
    EXPECT_TRUE(MatchesList(spans, acknowledged));
}

TEST(ListRows, PropertiesText) {
    TKalRec r = MakeRec(1, 1, 2025, 0, 0, 0, 'Q');
    // State 'Q' alone adds no line: with AckDate and Modifier empty only the owner line remains,
    // and an empty owner reads "unbekannt".
    EXPECT_EQ(PropertiesText(r), QStringLiteral("Eigentümer: unbekannt\n"));
    r.Owner = "<b>anna</b>";
    r.AckDate = "02.01.2025 10:00";
    r.Modifier = "berta  ";
    EXPECT_EQ(PropertiesText(r), QStringLiteral("Eigentümer: <b>anna</b>\nquittiert am 02.01.2025 10:00\n"
                                                "letzte Änderung durch: berta\n"));
    // The same AckDate is worded by the current state: "quittiert am" for 'Q', but a last change
    // of status once the record is active again.
    r.State = 'A';
    EXPECT_TRUE(PropertiesText(r).contains(QStringLiteral("letzte Statusänderung auf Q oder L am")));
}
