// The set of six-digit ids, which takes its storage only at the first id added,
// and the block reader, which takes no more buffer than a small file needs.
#include "platform/DataFile.h"
#include "store/IdBits.h"
#include "store/RecordScan.h"
#include "support/CoreTestDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace mirvalo;

TEST(IdBits, AnEmptySetAnswersLikeAFilledOne) {
    const IdBits empty;
    IdBits some;
    // Ids from 1 to 999999 can be held. The last three values lie outside and are dropped by Add
    // without an error, as the checks below show.
    for (const std::int32_t id : {1, 64, 65, 500000, 999999, 0, -3, 1000000}) {
        some.Add(id);
    }
    for (const std::int32_t id : {1, 64, 65, 500000, 999999}) {
        EXPECT_FALSE(empty.Has(id)) << id;
        EXPECT_TRUE(some.Has(id)) << id;
    }
    for (const std::int32_t id : {0, -3, 2, 63, 1000000}) {
        EXPECT_FALSE(some.Has(id)) << id; // never taken
    }

    IdBits into;
    into.AddAll(empty);
    EXPECT_FALSE(into.Has(1));
    // AddCommon adds the ids that both sets hold and tells whether there were any; with an empty
    // set on either side there are none.
    EXPECT_FALSE(into.AddCommon(empty, some));
    EXPECT_FALSE(into.AddCommon(some, empty));
    EXPECT_FALSE(into.Has(64));

    IdBits other;
    other.Add(65);
    other.Add(999999);
    other.Add(7);
    // some and other share 65 and 999999. 7 is only in other and 1 only in some, so neither may
    // arrive.
    EXPECT_TRUE(into.AddCommon(some, other));
    EXPECT_TRUE(into.Has(65));
    EXPECT_TRUE(into.Has(999999));
    EXPECT_FALSE(into.Has(7));
    EXPECT_FALSE(into.Has(1));
    into.AddAll(some);
    EXPECT_TRUE(into.Has(1));

    into.Clear();
    EXPECT_FALSE(into.Has(65));
    IdBits cleared;
    cleared.Clear(); // empty before: stays empty
    EXPECT_FALSE(cleared.Has(1));
    cleared.Add(2);
    EXPECT_TRUE(cleared.Has(2));
}

TEST(RecordScan, SmallFileSmallBufferAndLargeFileInBlocks) {
    test::TestDir dir;
    constexpr int kLen = 216;
    const auto fileOf = [&](const std::string& name, int records) {
        std::string content;
        for (int i = 0; i <= records; ++i) { // record 0 is the header
            std::string rec = std::to_string(i);
            rec.resize(kLen, ' ');
            content += rec;
        }
        const std::string path = dir.File(name);
        EXPECT_TRUE(DataFile::CreateWith(path, content));
        return path;
    };
    const auto scan = [&](const std::string& path, std::vector<char>& buffer) {
        DataFile file;
        EXPECT_TRUE(file.TryOpen(path, DataFile::Mode::ReadOnly));
        std::vector<int> seen;
        // Each record starts with its own number, padded with blanks where stoi stops, so a record
        // handed over under the wrong number is noticed.
        ScanRecords(file, kLen, buffer, [&](std::int32_t recNo, const char* rec) {
            EXPECT_EQ(std::stoi(std::string(rec, 8)), recNo);
            seen.push_back(recNo);
        });
        return seen;
    };
    std::vector<char> buffer;
    EXPECT_EQ(scan(fileOf("small.db", 3), buffer), (std::vector<int>{1, 2, 3}));
    // Room for the three records, 648 bytes; the header is not counted.
    EXPECT_EQ(buffer.size(), 3u * kLen);
    // More records than one quarter-MiB block holds, with the same buffer.
    const int many = 3 * static_cast<int>(kScanBlockBytes / kLen) + 17;
    // Three full blocks and 17 records more, so the last block is a partial one. With 262144 bytes
    // a block takes 1213 records, which makes 3656 in all.
    const std::vector<int> seen = scan(fileOf("large.db", many), buffer);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(many));
    for (int i = 0; i < many; ++i) {
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    }
    // The buffer ends at the last whole record that fits, 262008 bytes for such a block, so no
    // record is split between two blocks.
    EXPECT_EQ(buffer.size(), kScanBlockBytes / kLen * kLen);
    // With nothing but the header in the file, the callback is not called at all.
    EXPECT_EQ(scan(fileOf("empty.db", 0), buffer), std::vector<int>{});
}
