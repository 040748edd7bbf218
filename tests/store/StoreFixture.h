/*
 * Gives store tests an opened database together with helpers that look past it at the raw files.
 * Tests write through db and compare the bytes on disk, either as whole files or as single
 * fixed-length lines. The clock is fixed before Open runs and released after each test, since it
 * is shared by the whole process.
 */
#pragma once
// An open database in a fresh folder, with the clock fixed so Open's pauses are virtual.
#include "platform/Clock.h"
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "support/CoreTestDir.h"

#include <functional>
#include <gtest/gtest.h>

namespace mirvalo::test {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
        db.SetDirectory(dir.Path());
        ASSERT_TRUE(db.Open(5000));
    }
    void TearDown() override { Clock::Release(); }

    std::string Kal() const { return ReadFile(dir.File("kalender.db")); }
    std::string Memo() const { return ReadFile(dir.File("memo.db")); }
    std::string Ids() const { return ReadFile(dir.File("next_id.db")); }
    std::string KalLine(int recNo) const {
        return Kal().substr(static_cast<std::size_t>(recNo) * kKalRecLen, kKalRecLen);
    }
    std::string MemoLine(int recNo) const {
        return Memo().substr(static_cast<std::size_t>(recNo) * kMemoRecLen, kMemoRecLen);
    }
    // Counts the header line too.
    int MemoCount() const { return static_cast<int>(Memo().size() / kMemoRecLen); }

    static TKalRec Appointment(const std::string& text, const std::string& memo = {}) {
        TKalRec r;
        r.Day = 10;
        r.Month = 5;
        r.Year = 2026;
        r.Time = "09:30";
        r.EndTime = "     ";
        r.RemindBefore = 3;
        r.RemindAfter = 1;
        r.State = 'A';
        r.Text = text;
        r.Memo = memo;
        r.Owner = "anna";
        return r;
    }

    // Stores an appointment on (d, m, y); change adjusts the other fields first.
    int AddOn(int d, int m, int y, const std::string& text, const std::function<void(TKalRec&)>& change = {}) {
        TKalRec r = Appointment(text);
        r.Day = static_cast<std::uint16_t>(d);
        r.Month = static_cast<std::uint16_t>(m);
        r.Year = static_cast<std::uint16_t>(y);
        if (change) {
            change(r);
        }
        db.AddTermin(r);
        return r.RecNo;
    }

    // Declared before db, so db is destroyed first, while its folder still exists.
    TestDir dir;
    TDataBase db;
};

} // namespace mirvalo::test
