#include "StoreFixture.h"
#include "store/Cipher.h"
#include "store/MemoIndex.h"
#include "store/MemoWords.h"
#include "store/RecordScan.h"
#include "store/TextMatch.h"

#include <cstdio>
#include <fstream>
#include <random>

namespace mirvalo::test {
namespace {

class SelectMemoTest : public StoreTest {
protected:
    void AppendChunk(const std::string& memoIdColumn, char state, const std::string& chunk) {
        std::string rec(kMemoRecLen, ' ');
        FormatMemoRecord(chunk, state, 0, rec.data());
        rec.replace(memo_col::MemoId, 6, memoIdColumn);
        std::ofstream(dir.File("memo.db"), std::ios::binary | std::ios::app) << rec;
    }
};

// Chains interleaved, dead at the start or in the middle, chunks after the dead
// one, a damaged MEMOID column, and a stored line break split over two chunks:
// the one-pass index must give exactly what ReadMemo gives for every id.
TEST_F(SelectMemoTest, TheIndexReadsEveryChainAsReadMemoDoes) {
    AppendChunk("000001", 'A', "Anfang ");
    AppendChunk("000002", 'Q', "zweite");
    AppendChunk("000001", 'A', "Mitte");
    AppendChunk("000003", 'X', "");
    AppendChunk("000003", 'A', "nach dem toten Anfang");
    AppendChunk("000001", 'X', "");
    AppendChunk("000001", 'A', "nach dem Ende");
    AppendChunk("00a001", 'A', "kaputte Nummer");
    AppendChunk("000004", 'A', "Zeile\x01\x01zwei\x01\x01");
    AppendChunk("000005", 'L', std::string(79, 'x') + "\x01");
    AppendChunk("000005", 'L', "\x01Rest");
    AppendChunk("  6   ", 'A', "mit Blanks");
    AppendChunk("000007", 'A', "");

    MemoIndex all;
    all.Load(db.MemoFile(), db.ScanBuffer());
    for (std::int32_t id = -1; id <= 8; ++id) {
        EXPECT_EQ(all.Memo(id), db.ReadMemo(id)) << "id " << id;
    }
    EXPECT_EQ(all.Memo(1), "Anfang" + std::string(74, ' ') + "Mitte");
    EXPECT_EQ(all.Memo(5), std::string(79, 'x') + "\r\nRest");

    MemoIndex some;
    some.Want(5);
    some.Want(1);
    some.Load(db.MemoFile(), db.ScanBuffer());
    EXPECT_EQ(some.Memo(1), db.ReadMemo(1));
    EXPECT_EQ(some.Memo(5), db.ReadMemo(5));
    EXPECT_TRUE(some.Memo(2).empty());

    // Reset forgets the chains; the next load sees the file as it is then.
    some.Reset();
    AppendChunk("000002", 'Q', " mehr");
    some.Load(db.MemoFile(), db.ScanBuffer());
    EXPECT_EQ(some.Memo(2), db.ReadMemo(2));
    EXPECT_TRUE(some.Memo(2).ends_with(" mehr"));
}

// Chains written one after the other, as the program writes them, are taken as
// they lie; the memos must be the same as read one by one.
TEST_F(SelectMemoTest, ChainsInFileOrderReadAsReadMemoDoes) {
    AppendChunk("000001", 'A', std::string(80, 'a'));
    AppendChunk("000001", 'A',
                "b\x01\x01"
                "c   ");
    AppendChunk("000001", 'X', "");
    AppendChunk("000002", 'Q', "zwei");
    AppendChunk("000004", 'X', "");
    AppendChunk("000003", 'A', std::string(80, ' '));
    AppendChunk("000003", 'A', "drei");
    for (int round = 0; round < 2; ++round) {
        MemoIndex all;
        if (round == 1) {
            all.Want(3);
            all.Want(1);
        }
        all.Load(db.MemoFile(), db.ScanBuffer());
        for (std::int32_t id = 0; id <= 5; ++id) {
            if (round == 0 || id == 1 || id == 3) {
                EXPECT_EQ(all.Memo(id), db.ReadMemo(id)) << "id " << id << " round " << round;
            }
        }
        EXPECT_EQ(all.Memo(1), std::string(80, 'a') + "b\r\nc");
    }
}

// Runs of stored line-break bytes of every length, within chunks and across
// them, must come out of the index as ReadMemo gives them.
TEST_F(SelectMemoTest, LineBreaksAnywhereReadAsReadMemoDoes) {
    std::mt19937 rng(41);
    const char pool[] = {'\x01', '\x01', '\x01', 'a', ' ', '\r'};
    constexpr int kChains = 120;
    for (int id = 1; id <= kChains; ++id) {
        const int chunks = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < chunks; ++c) {
            std::string chunk(kMemoChunkLen, ' ');
            const auto used = rng() % (kMemoChunkLen + 1);
            for (std::size_t k = 0; k < used; ++k) {
                chunk[k] = pool[rng() % sizeof pool];
            }
            char column[7];
            std::snprintf(column, sizeof column, "%06d", id);
            AppendChunk(column, 'A', chunk);
        }
    }
    MemoIndex all;
    all.Load(db.MemoFile(), db.ScanBuffer());
    for (std::int32_t id = 1; id <= kChains; ++id) {
        ASSERT_EQ(all.Memo(id), db.ReadMemo(id)) << "id " << id;
    }
}

// Which words each memo holds, worked out from the chunks as stored and with
// memo.db read in two halves split anywhere, must be what the memo as ReadMemo
// gives it holds; the memos read again must be those memos.
TEST_F(SelectMemoTest, MemoWordsAreThoseOfTheMemosAsRead) {
    AppendChunk("000001", 'A', "Unterlagen mit");
    AppendChunk("000002", 'Q', "zweite Zeile\x01\x01Zahn");
    AppendChunk("000001", 'A', "bringen"); // grown in another place
    AppendChunk("000003", 'X', "");        // dead at the start
    AppendChunk("000003", 'A', "unterlagen nach dem Ende");
    AppendChunk("000004", 'A', std::string(76, 'x') + "UNTE"); // a word over two chunks
    AppendChunk("000004", 'A', "RLAGEN");
    AppendChunk("000004", 'X', "");
    AppendChunk("000004", 'A', "Zahnarzt nach dem Ende");
    AppendChunk("00a001", 'A', "Zahnarzt mit kaputter Nummer");
    AppendChunk("000005", 'L', "Zahn");
    AppendChunk("000006", 'A', "arzt");
    AppendChunk("000005", 'L', "arzt"); // a second run after another chain
    AppendChunk("000005", 'X', "");
    AppendChunk("000005", 'L', "unterlagen");
    AppendChunk("000007", 'A', "");
    AppendChunk("000008", 'A', "Zahnarzt \x01\x01unterlagen  ");
    AppendChunk("000008", 'A', "mitbringen");
    // Nothing but the cipher's symbols: kept whole, as an enciphered memo may be.
    AppendChunk("000009", 'A', std::string(kTextAlphabet) + std::string(kTextAlphabet.substr(0, 16)));
    AppendChunk("000009", 'A', "9r6k ");

    const std::int64_t count = db.MemoFile().Size() / kMemoRecLen;
    std::vector<char> first;
    std::vector<char> second;
    std::vector<char> scratch;
    std::string memo;
    for (const char* search : {"unterlagen", "zahnarzt unterlagen", "zahnarzt mitbringen arzt", "nichts"}) {
        const TextMatcher matcher(search);
        ASSERT_TRUE(matcher.PlainWords());
        // The threads take ranges as they come: the first range on either
        // thread, and a thread's later range after the other's.
        for (std::int64_t split = 1; split <= count; ++split) {
            for (int layout = 0; layout < 3; ++layout) {
                MemoWords words;
                words.Begin(matcher);
                const std::int64_t later = split + (count - split) / 2;
                if (layout == 2) {
                    words.ScanHalf(0, db.MemoFile(), 1, split, first);
                    words.ScanHalf(1, db.MemoFile(), split, later, second);
                    words.ScanHalf(0, db.MemoFile(), later, count, first);
                } else {
                    words.ScanHalf(layout, db.MemoFile(), 1, split, first);
                    words.ScanHalf(1 - layout, db.MemoFile(), split, count, second);
                }
                words.Finish(db.MemoFile());
                for (std::int32_t id = -1; id <= 10; ++id) {
                    const std::string read = db.ReadMemo(id);
                    ASSERT_EQ(words.Words(id), matcher.WordsIn(read))
                        << search << ", id " << id << ", split " << split << ", layout " << layout;
                    words.Memo(id, db.MemoFile(), memo, scratch);
                    ASSERT_EQ(memo, read) << "id " << id << ", split " << split << ", layout " << layout;
                }
            }
        }
    }
    // Without a blank or control character in a word the stored form decides.
    EXPECT_FALSE(TextMatcher("zeile\x01\x01zahn").PlainWords());
    EXPECT_FALSE(TextMatcher("zeile\tzahn").PlainWords());
    EXPECT_FALSE(TextMatcher("   ").PlainWords());
}

TEST_F(SelectMemoTest, AMemoChangedByAnotherProgramBetweenTwoSelectionsIsSeen) {
    TKalRec r = Appointment("Termin", "alte Notiz");
    db.AddTermin(r);
    TKalRec t = TKalRec::Template();
    t.Memo = "alte";
    ASSERT_EQ(db.SelectTermine(t).Count(), 1);

    TDataBase other;
    other.SetDirectory(dir.Path());
    ASSERT_TRUE(other.Open(5000));
    TKalRec changed = r;
    changed.Memo = "neue Notiz";
    ASSERT_TRUE(other.UpdateTermin(changed));

    EXPECT_EQ(db.SelectTermine(t).Count(), 0);
    t.Memo = "neue";
    EXPECT_EQ(db.SelectTermine(t).Count(), 1);
}

} // namespace
} // namespace mirvalo::test
