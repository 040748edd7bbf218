#pragma once
// Timing constants the program must honour. Tests may shorten them here.

namespace mirvalo {

struct Timing {
    int directoryPollMs = 200;    // how often Open looks for the database directory
    int openPauseMs = 1000;       // pause after a directory that had to be waited for appeared
    int openRetryLimitMs = 5000;  // how long Open retries to open the data files
    int openRetryPollMs = 100;    // pause between two tries
    int idFileLockLimitMs = 5000; // how long an id allocation waits for next_id.db
    int dataLockLimitMs = 5000;   // how long a write waits for another program's write of the same data file
    int startReminderMs = 250;
    int blinkMs = 200;
    int statisticsStartMs = 1000;
    int holidayUncheckMs = 100;
    int placementWaitMs = 300; // longest wait for the window system to place a new window
    int dayCheckMs = 30000;    // how often the running program looks whether the date has changed
    int notifyReplyMs = 5000;  // longest wait for the desktop's notification service to answer

    static Timing& Get();
    static void Reset();
};

} // namespace mirvalo
