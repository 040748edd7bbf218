#pragma once
// Hands the chunks of a file to the threads that scan it, in file order, and
// lets each chunk take its place in the result only once every earlier chunk
// has taken its own. Each thread scans whatever chunk comes next, so both work
// until the file is done wherever its matches lie, and what a chunk keeps is
// written straight to where it belongs instead of being moved there afterwards.
//
// A chunk goes through: Claim (the next one in file order), its own scan,
// AwaitTurn (every earlier chunk has taken its place), its place taken, Pass
// (the next chunk's turn), then the writing of what it kept (any number of
// chunks at once), then Written. A chunk whose place would move the result's
// storage waits with AwaitWritten until every earlier chunk is written.
#include <atomic>

namespace mirvalo {

class OrderedChunks {
public:
    // A new scan of chunks [0, chunks).
    void Begin(int chunks);
    // The next chunk in file order, or -1 when none is left or the scan failed or stopped.
    int Claim();
    // Whether chunk i holds the turn now.
    bool HasTurn(int i) const { return turn_.load(std::memory_order_acquire) == i; }
    // Waits until chunk i holds the turn; false when the scan failed meanwhile.
    bool AwaitTurn(int i);
    // Chunk i, which holds the turn, has taken its place: the next chunk's turn.
    void Pass(int i);
    // Waits until every chunk before i is written; false when the scan failed.
    bool AwaitWritten(int i);
    // One more chunk written.
    void Written();
    // The scan failed: every waiter is woken and nothing more is claimed.
    void Fail();
    // No chunk is claimed after those already claimed (a scan that found what it wanted).
    void Stop();
    bool Failed() const { return failed_.load(std::memory_order_acquire); }

private:
    static bool AwaitValue(std::atomic<int>& value, int wanted, const std::atomic<bool>& failed);

    std::atomic<int> next_{0};
    std::atomic<int> turn_{0};
    std::atomic<int> written_{0};
    std::atomic<bool> failed_{false};
    int chunks_ = 0;
};

} // namespace mirvalo
