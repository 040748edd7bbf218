// Two instances of the program on one database directory (the reminder started
// at login while the program is open, or a shared folder), as real processes:
// two add appointments with memos while a third rewrites texts and memos and a
// fourth changes states. Afterwards every appointment and memo is there, every
// id is given once, and no change was reverted by another process's write.
//
// MIRVALO_TWO_INSTANCES_COUNT sets the appointments per adding process (300 by
// default, so the run stays short; 2000 is the figure the program must stand).
#include "platform/Clock.h"
#include "platform/Timing.h"
#include "store/DataBase.h"
#include "store/RecordFormat.h"
#include "support/CoreTestDir.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

int PerAdder() {
    const char* v = std::getenv("MIRVALO_TWO_INSTANCES_COUNT");
    return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : 300;
}

// The memo an adding process gives its appointment: one to four chunks.
std::string AddedMemo(const std::string& text) {
    std::string memo;
    const int lines = 1 + static_cast<int>(std::hash<std::string>{}(text) % 4);
    for (int i = 0; i < lines; ++i) {
        memo += (i > 0 ? "\r\n" : "") + text + " Zeile " + std::to_string(i) + std::string(40, '.');
    }
    return memo;
}

TKalRec NewAppointment(const std::string& text) {
    TKalRec r;
    r.Day = 1;
    r.Month = 6;
    r.Year = 2026;
    r.Time = "10:00";
    r.EndTime = "     ";
    r.State = 'A';
    r.Text = text;
    r.Memo = AddedMemo(text);
    return r;
}

std::string TextOf(const TKalRec& r) {
    return r.Text;
}

std::string Original(const std::string& text) {
    return text.substr(0, text.find(' '));
}

bool OpenIn(TDataBase& db, const std::string& folder) {
    db.SetDirectory(folder);
    return db.Open(5000);
}

int Records(TDataBase& db) {
    return db.KalRecordCount() - 1;
}

// Each child writes what it did, one line per operation, and ends with _exit.
int Adder(const std::string& folder, int process, int count) {
    TDataBase db;
    if (!OpenIn(db, folder)) {
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        TKalRec r = NewAppointment("P" + std::to_string(process) + "-" + std::to_string(i));
        db.AddTermin(r);
    }
    return 0;
}

// Runs change on count appointments picked at random (once the adders have
// stored some) and logs a line for each.
int ChangeRandomRecords(const std::string& folder, const std::string& log, int count, unsigned seed,
                        const std::function<bool(TDataBase&, TKalRec&, int, std::ostream&)>& change) {
    TDataBase db;
    if (!OpenIn(db, folder)) {
        return 2;
    }
    std::ofstream out(log);
    std::mt19937 random(seed);
    for (int k = 0; k < count;) {
        const int records = Records(db);
        if (records < 2) {
            Clock::Sleep(1);
            continue;
        }
        TKalRec r;
        r.RecNo = 1 + static_cast<int>(random() % static_cast<unsigned>(records));
        if (!db.ReadTermin(r)) {
            return 3;
        }
        if (!change(db, r, k, out)) {
            return 4;
        }
        ++k;
    }
    return 0;
}

int Rewriter(const std::string& folder, const std::string& log, int count) {
    std::mt19937 random(7);
    return ChangeRandomRecords(folder, log, count, 7, [&](TDataBase& db, TKalRec& r, int k, std::ostream& out) {
        r.Text = Original(TextOf(r)) + " R" + std::to_string(k);
        r.Memo = "Neu " + std::to_string(k) + std::string(random() % 300, 'n');
        if (!db.UpdateTermin(r)) {
            return false;
        }
        out << r.KalId << '\t' << TextOf(r) << '\t' << r.Memo << '\n';
        return true;
    });
}

int StateChanger(const std::string& folder, const std::string& log, int count) {
    return ChangeRandomRecords(folder, log, count, 11, [](TDataBase& db, TKalRec& r, int k, std::ostream& out) {
        r.State = r.State == 'Q' ? 'A' : 'Q';
        r.AckDate = "0" + std::to_string(k % 10) + ".06.2026 10:00";
        r.Modifier = "SYSTEM";
        if (!db.SetTerminState(r)) {
            return false;
        }
        out << r.KalId << '\t' << r.State << '\n';
        return true;
    });
}

template <typename Fn> pid_t Spawn(Fn&& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = fn();
        } catch (...) {
            code = 5;
        }
        ::_exit(code);
    }
    return pid;
}

std::vector<std::vector<std::string>> Lines(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        lines.push_back(fields);
    }
    return lines;
}

TEST(TwoInstances, AddingRewritingAndStateChangesFromFourProcessesLoseNothing) {
    Timing::Get().openPauseMs = 0;
    TestDir dir;
    {
        TDataBase db; // the files exist before the processes start, as they do at a second start
        ASSERT_TRUE(OpenIn(db, dir.Path()));
    }
    const int count = PerAdder();
    const std::string rewrites = dir.File("rewrites.log");
    const std::string states = dir.File("states.log");
    std::vector<pid_t> children = {
        Spawn([&] { return Adder(dir.Path(), 1, count); }),
        Spawn([&] { return Adder(dir.Path(), 2, count); }),
        Spawn([&] { return Rewriter(dir.Path(), rewrites, count / 2); }),
        Spawn([&] { return StateChanger(dir.Path(), states, count / 2); }),
    };
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << " status " << status;
    }
    Timing::Reset();

    // The last text and memo the rewriter gave each appointment, and the last
    // state for those the rewriter never touched (its update writes the state it read).
    std::map<std::int32_t, std::pair<std::string, std::string>> rewritten;
    for (const auto& f : Lines(rewrites)) {
        ASSERT_EQ(f.size(), 3u);
        rewritten[std::stoi(f[0])] = {f[1], f[2]};
    }
    std::map<std::int32_t, char> lastState;
    for (const auto& f : Lines(states)) {
        ASSERT_EQ(f.size(), 2u);
        lastState[std::stoi(f[0])] = f[1][0];
    }
    EXPECT_FALSE(rewritten.empty());
    EXPECT_FALSE(lastState.empty());

    TDataBase db;
    ASSERT_TRUE(OpenIn(db, dir.Path()));
    ASSERT_EQ(Records(db), 2 * count);
    std::set<std::int32_t> kalIds;
    std::set<std::int32_t> memoIds;
    std::set<std::string> added;
    for (int recNo = 1; recNo <= 2 * count; ++recNo) {
        TKalRec r;
        r.RecNo = recNo;
        ASSERT_TRUE(db.ReadTermin(r));
        EXPECT_TRUE(kalIds.insert(r.KalId).second) << "KALID " << r.KalId << " twice";
        EXPECT_TRUE(memoIds.insert(r.MemoId).second) << "MEMOID " << r.MemoId << " twice";
        const auto re = rewritten.find(r.KalId);
        if (re != rewritten.end()) {
            EXPECT_EQ(TextOf(r), re->second.first) << recNo;
            EXPECT_EQ(r.Memo, re->second.second) << recNo;
            EXPECT_TRUE(added.insert(Original(TextOf(r))).second) << TextOf(r);
        } else {
            EXPECT_EQ(r.Memo, AddedMemo(TextOf(r))) << recNo;
            EXPECT_TRUE(added.insert(TextOf(r)).second) << TextOf(r);
            const auto st = lastState.find(r.KalId);
            EXPECT_EQ(r.State, st == lastState.end() ? 'A' : st->second) << recNo;
        }
    }
    // Every appointment of both adders is there, each once.
    for (int process = 1; process <= 2; ++process) {
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(added.count("P" + std::to_string(process) + "-" + std::to_string(i)), 1u) << process << " " << i;
        }
    }
}

} // namespace
