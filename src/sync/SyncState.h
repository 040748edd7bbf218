#pragma once
// The sync state: a file of its own in the database directory (never inside the
// four database files), SQLite in WAL mode so that every update is atomic. Per
// synced event it keeps the appointment's KalId, the UID, href, ETag, a hash of
// the record as last synced and the server's iCalendar text; per account the
// collection and its sync token. Losing it loses no appointment: the next sync
// matches events by content.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace mirvalo {

inline constexpr const char* kSyncStateFileName = "caldav-sync.db";
// Locked (flock) for the whole of a sync, beside the state file.
inline constexpr const char* kSyncLockFileName = "caldav-sync.lock";

struct SyncItem {
    std::string Uid;
    std::string Href;       // path on the server
    std::string ETag;       // empty: the server's version is not yet confirmed
    std::int32_t KalId = 0; // 0: the appointment is not yet stored here
    std::string Hash;       // the record as last synced; empty: a write not yet confirmed
    std::string Ics;        // the server's iCalendar text as last seen (or as sent)
    bool ReadOnly = false;  // a server series expanded into appointments
};

class SyncState {
public:
    SyncState() = default;
    ~SyncState();
    SyncState(const SyncState&) = delete;
    SyncState& operator=(const SyncState&) = delete;

    // Opens (or creates) the state file. A file SQLite cannot read is moved aside
    // as "<name>.defekt" and a new one is started; Damaged() then says so.
    // False with Error() when no state can be opened at all.
    bool Open(const std::string& path);
    bool Damaged() const { return damaged_; }

    // Binds the state to the database files it links to (an identity of
    // kalender.db that a rebuild or a copied-back backup changes). A state bound
    // to other files is put aside as "<name>.vorher" and a new one is started, so
    // its links never name the wrong appointment; the next sync matches by
    // content. True when that happened.
    bool BindDatabase(const std::string& identity);
    const std::string& Error() const { return error_; }

    // The collection the state belongs to. Binding another one forgets the
    // links of the old one (never anything of the appointments).
    std::string Collection();
    void BindCollection(const std::string& url);
    std::string SyncToken();
    void SetSyncToken(const std::string& token);
    // The day (yyyy-mm-dd) the server was found to lack sync-collection; empty
    // while it has it. Binding another collection forgets it.
    std::string WithoutSyncCollection();
    void SetWithoutSyncCollection(const std::string& day);
    // The day (yyyy-mm-dd) the window of the endless server series was last
    // laid over today.
    std::string SeriesWindowDay();
    void SetSeriesWindowDay(const std::string& day);

    std::vector<SyncItem> Items();
    // The KalIds of all items, without reading their texts.
    std::vector<std::int32_t> KalIds();
    void Put(const SyncItem& item); // by UID
    void Remove(const std::string& uid);
    // The appointments a read-only server series was expanded into.
    std::vector<std::int32_t> Occurrences(const std::string& uid);
    void SetOccurrences(const std::string& uid, const std::vector<std::int32_t>& kalIds);
    void AddOccurrence(const std::string& uid, std::int32_t kalId);
    bool IsOccurrence(std::int32_t kalId);
    std::vector<std::int32_t> AllOccurrences();

    // Groups many updates into one atomic commit.
    void Begin();
    void Commit();
    // Drops what the open transaction holds (after an error).
    void Rollback();

private:
    void Exec(const char* sql);
    std::string Meta(const char* key);
    void SetMeta(const char* key, const std::string& value);
    bool OpenFile(const std::string& path);
    void Fail(const char* what);

    sqlite3* db_ = nullptr;
    bool damaged_ = false;
    std::string error_;
    std::string path_;
    int depth_ = 0;
};

} // namespace mirvalo
