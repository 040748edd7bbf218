#include "store/SelectScan.h"
#include "dates/Helper.h"
#include "store/Cipher.h"

#include <gtest/gtest.h>

#include <random>

namespace mirvalo {
namespace {

// A text column as the file format defines it, one byte at a time.
std::string ReadTextColumnByteWise(const char* p, int width) {
    while (width > 0 && static_cast<unsigned char>(p[width - 1]) <= 0x20) {
        --width;
    }
    return std::string(p, static_cast<std::size_t>(width));
}

void ExpectSame(const TKalRec& a, const TKalRec& b) {
    EXPECT_EQ(a.Day, b.Day);
    EXPECT_EQ(a.Month, b.Month);
    EXPECT_EQ(a.Year, b.Year);
    EXPECT_EQ(a.Time, b.Time);
    EXPECT_EQ(a.ShowMonth, b.ShowMonth);
    EXPECT_EQ(a.ShowYear, b.ShowYear);
    EXPECT_EQ(a.EndDay, b.EndDay);
    EXPECT_EQ(a.EndMonth, b.EndMonth);
    EXPECT_EQ(a.EndYear, b.EndYear);
    EXPECT_EQ(a.EndTime, b.EndTime);
    EXPECT_EQ(a.RemindBefore, b.RemindBefore);
    EXPECT_EQ(a.RemindAfter, b.RemindAfter);
    EXPECT_EQ(a.State, b.State);
    EXPECT_EQ(a.Period, b.Period);
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.Memo, b.Memo);
    EXPECT_EQ(a.MemoId, b.MemoId);
    EXPECT_EQ(a.KontId, b.KontId);
    EXPECT_EQ(a.KalId, b.KalId);
    EXPECT_EQ(a.Secret, b.Secret);
    EXPECT_EQ(a.Owner, b.Owner);
    EXPECT_EQ(a.AckDate, b.AckDate);
    EXPECT_EQ(a.Modifier, b.Modifier);
    EXPECT_EQ(a.DaysAway, b.DaysAway);
}

// Record lines of digits, blanks and junk, as damaged files hold them: the fast
// readers must read every one as the record format's own readers do.
TEST(SelectScan, ReadsEveryLineAsTheRecordFormatDoes) {
    std::mt19937 rng(11);
    const std::string pool = "0123456789     x-|\x01\xFC";
    TKalRec reused;
    reused.Memo = "left over";
    reused.Text = std::string(80, 'w');
    for (int i = 0; i < 3000; ++i) {
        std::string line(kKontRecLen, ' ');
        for (char& c : line) {
            c = pool[rng() % pool.size()];
        }
        if (i % 3 == 0) { // mostly well-formed numbers, as real files have them
            for (int col : {kal_col::Day, kal_col::Month, kal_col::EndDay}) {
                line.replace(static_cast<std::size_t>(col), 2, i % 2 ? "  " : "07");
            }
        }
        TKalRec expected;
        ParseKalRecord(line.data(), expected);
        ParseKalRecord(line.data(), reused);
        ExpectSame(reused, expected);
        EXPECT_EQ(expected.Day, ReadNumberColumn(line.data() + kal_col::Day, 2));
        EXPECT_EQ(expected.Text.view(), ReadTextColumnByteWise(line.data() + kal_col::Text, 80));
        EXPECT_EQ(expected.Owner.view(), ReadTextColumnByteWise(line.data() + kal_col::Owner, 20));

        TKontakteRec k1;
        TKontakteRec k2;
        k2.Memo = "left over";
        ParseKontRecord(line.data(), k1);
        ParseKontRecord(line.data(), k2);
        EXPECT_EQ(k1.Name, k2.Name);
        EXPECT_EQ(k1.Ort, k2.Ort);
        EXPECT_EQ(k1.Site, k2.Site);
        EXPECT_EQ(k1.State, k2.State);
        EXPECT_EQ(k1.Memo, k2.Memo);
        EXPECT_EQ(k1.MemoId, k2.MemoId);
        EXPECT_EQ(k1.KontId, k2.KontId);

        EXPECT_EQ(NumberColumn<3>(line.data() + 7), ReadNumberColumn(line.data() + 7, 3));
        if (HasFailure()) {
            FAIL() << "line " << i << ": " << line;
        }
    }
}

// The number columns are read a word at a time: every width the record formats
// use must read the borders of the digit range, blanks and junk as the
// byte-wise reader does.
template <int Width> void ExpectNumberColumnsAsByteWise(std::mt19937& rng) {
    const std::string edge("09/:  \x00\xF9\xFF\xB0\x39\x3A\x2F", 13);
    std::string column(Width, ' ');
    for (int i = 0; i < 20000; ++i) {
        for (char& c : column) {
            // Mostly digits and blanks, with the bytes that sit just outside them.
            const unsigned r = rng() % 16;
            c = r < 10 ? static_cast<char>('0' + r) : r < 13 ? ' ' : edge[rng() % edge.size()];
        }
        ASSERT_EQ(NumberColumn<Width>(column.data()), ReadNumberColumn(column.data(), Width))
            << "width " << Width << ": \"" << column << "\"";
    }
    for (const char* fixed : {"00000000", "99999999", "        ", "0000001 ", " 1234567", "12 45678"}) {
        ASSERT_EQ(NumberColumn<Width>(fixed), ReadNumberColumn(fixed, Width)) << Width << " " << fixed;
    }
}

TEST(SelectScan, NumberColumnsReadAsTheByteWiseReader) {
    std::mt19937 rng(17);
    ExpectNumberColumnsAsByteWise<1>(rng);
    ExpectNumberColumnsAsByteWise<2>(rng);
    ExpectNumberColumnsAsByteWise<3>(rng);
    ExpectNumberColumnsAsByteWise<4>(rng);
    ExpectNumberColumnsAsByteWise<6>(rng);
    ExpectNumberColumnsAsByteWise<8>(rng);
    EXPECT_EQ(NumberColumn<6>("999999"), 999999);
    EXPECT_EQ(NumberColumn<4>("2026"), 2026);
    EXPECT_EQ(NumberColumn<8>("12345678"), 12345678);
}

// Text columns are trimmed sixteen bytes at a time: every width, and ends at
// every place of a step, must trim as the byte-wise reader does (and of blanks
// alone as find_last_not_of finds them).
TEST(SelectScan, TextColumnsTrimAsTheByteWiseReader) {
    std::mt19937 rng(23);
    const std::string pool("  \x01\x1F\x20\x21"
                           "a\x7F\x80\xFC\x00",
                           11);
    for (int width = 0; width <= 90; ++width) {
        for (int i = 0; i < 300; ++i) {
            std::string column(static_cast<std::size_t>(width), ' ');
            const int end = width == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(width + 1));
            for (int k = 0; k < end; ++k) {
                column[static_cast<std::size_t>(k)] = pool[rng() % pool.size()];
            }
            ASSERT_EQ(TextColumnValue(column.data(), width), ReadTextColumnByteWise(column.data(), width))
                << "width " << width;
            // Without trailing blanks only: control characters stay.
            const std::size_t kept = column.find_last_not_of(' ');
            ASSERT_EQ(WithoutTrailingBlanks(column), kept == std::string::npos ? "" : column.substr(0, kept + 1))
                << "width " << width;
        }
    }
}

TEST(SelectScan, OneKeystreamDeciphersEveryTextAsDecipherTextDoes) {
    std::mt19937 rng(5);
    Decipherer decipher("sesam");
    for (std::size_t n : {0, 1, 2, 3, 60, 7, 500, 80, 2000}) {
        std::string plain(n, ' ');
        for (char& c : plain) {
            c = static_cast<char>(rng());
        }
        const std::string stored = EncipherText(plain, "sesam");
        EXPECT_EQ(decipher.Decipher(stored), DecipherText(stored, "sesam")) << n;
        EXPECT_EQ(decipher.Decipher(stored.substr(0, stored.size() / 2)),
                  DecipherText(stored.substr(0, stored.size() / 2), "sesam"));
    }
}

TEST(SelectScan, DayNumbersAsTheDateHelpersCountThem) {
    for (int year : {1, 4, 100, 400, 1900, 2000, 2023, 2024, 2100, 9999}) {
        for (int month = 0; month <= 14; ++month) {
            for (int day : {0, 1, 15, 28, 29, 31, 99}) {
                ASSERT_EQ(FastDayNumber(day, month, year), DayNumber(day, month, year))
                    << day << '.' << month << '.' << year;
            }
        }
    }
    EXPECT_EQ(FastDayNumber(1, 1, 0), DayNumber(1, 1, 0));
}

} // namespace
} // namespace mirvalo
