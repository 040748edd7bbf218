/*
 * Keeps the sync's memory in an SQLite file: the known items, the KalIds that belong to each uid's
 * occurrences, and single values such as the sync token in a key/value table. Open has to succeed
 * before the other calls, which share the one connection db_; BindDatabase and BindCollection then
 * tie the file to a database and a calendar and drop what was learnt about another. Statement
 * wraps each prepared query, and SQL errors there and in Exec surface as exceptions. Begin and
 * Commit nest through depth_, so methods with their own transaction also work inside a caller's.
 */
#include "sync/SyncState.h"

#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

namespace mirvalo {

namespace {

// Owns one prepared statement for its scope. Parameters count from 1, columns from 0, as in SQLite
// itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // If this fails stmt_ is null, so nothing is lost although the destructor does not run
        // after the throw.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("Zustandsdatei: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text; callers bind temporaries that are gone
        // before Step runs.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // True while a row is there.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            throw std::runtime_error(std::string("Zustandsdatei: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
        }
        return false;
    }
    std::string Text(int col) const {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change its length. A NULL column gives an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p != nullptr ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                            : std::string();
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Run at each opening, so every part has to tolerate being there already. An existing table keeps
// its columns: changing a definition here does not alter older files. kalid is the key of
// occurrences, so a KalId belongs to at most one uid there.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS items(uid TEXT PRIMARY KEY, href TEXT NOT NULL, "
                                "etag TEXT NOT NULL, kalid INTEGER NOT NULL, hash TEXT NOT NULL, ics TEXT NOT NULL, "
                                "readonly INTEGER NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS occurrences(kalid INTEGER PRIMARY KEY, uid TEXT NOT NULL);"
                                "CREATE INDEX IF NOT EXISTS occurrences_uid ON occurrences(uid);";

} // namespace

SyncState::~SyncState() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
    }
}

void SyncState::Fail(const char* what) {
    // The message is read before the close, since it belongs to the connection.
    error_ = std::string(what) + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "");
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool SyncState::OpenFile(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and Fail closes it.
        Fail("Zustandsdatei kann nicht geöffnet werden");
        return false;
    }
    // Waits up to 5 seconds for another connection's lock before a statement fails.
    sqlite3_busy_timeout(db_, 5000);
    try {
        Exec("PRAGMA journal_mode=WAL;");
        Exec("PRAGMA synchronous=NORMAL;");
        Statement check(db_, "PRAGMA quick_check;");
        // A sound file answers with the single row "ok"; other text describes a defect.
        if (!check.Step() || check.Text(0) != "ok") {
            Fail("Zustandsdatei ist beschädigt");
            return false;
        }
        Exec(kSchema);
    } catch (const std::exception& e) {
        Fail(e.what());
        return false;
    }
    return true;
}

bool SyncState::Open(const std::string& path) {
    damaged_ = false;
    path_ = path;
    if (OpenFile(path)) {
        return true;
    }
    // A damaged state is put aside, never deleted: the next sync matches by content.
    damaged_ = true;
    const std::string aside = path + ".defekt";
    // Only the latest put-aside file is kept; an older one makes room for the rename.
    std::remove(aside.c_str());
    std::rename(path.c_str(), aside.c_str());
    // The old log must not stay beside the new file, which would otherwise start with a foreign
    // one.
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    return OpenFile(path);
}

// Returns true only if the state was restarted for another database. A file without an identity
// adopts this one and keeps its contents.
bool SyncState::BindDatabase(const std::string& identity) {
    const std::string bound = Meta("database");
    if (bound == identity) {
        return false;
    }
    if (bound.empty()) {
        SetMeta("database", identity);
        return false;
    }
    // Read now because the connection closes below. Only the collection is carried over; items,
    // occurrences and the sync token start empty.
    const std::string collection = Collection();
    // Everything of the write-ahead log goes into the file before it is put aside.
    Exec("PRAGMA wal_checkpoint(TRUNCATE);");
    sqlite3_close(db_);
    db_ = nullptr;
    const std::string aside = path_ + ".vorher";
    std::remove(aside.c_str());
    if (std::rename(path_.c_str(), aside.c_str()) != 0) {
        // At this point db_ is null, so after this exception Open has to succeed before any other
        // call.
        throw std::runtime_error("Zustandsdatei kann nicht beiseitegelegt werden: " + path_);
    }
    std::remove((path_ + "-wal").c_str());
    std::remove((path_ + "-shm").c_str());
    if (!OpenFile(path_)) {
        throw std::runtime_error(error_);
    }
    SetMeta("database", identity);
    if (!collection.empty()) {
        SetMeta("collection", collection);
    }
    return true;
}

void SyncState::Exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string text = msg != nullptr ? msg : "?";
        sqlite3_free(msg);
        throw std::runtime_error("Zustandsdatei: " + text);
    }
}

std::string SyncState::Meta(const char* key) {
    Statement s(db_, "SELECT value FROM meta WHERE key=?");
    s.Bind(1, std::string(key));
    // A missing key and an empty value look the same to callers, which is why BindCollection can
    // reset values by writing "".
    return s.Step() ? s.Text(0) : std::string();
}

void SyncState::SetMeta(const char* key, const std::string& value) {
    Statement s(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    s.Bind(1, std::string(key)).Bind(2, value);
    s.Step();
}

std::string SyncState::Collection() {
    return Meta("collection");
}

void SyncState::BindCollection(const std::string& url) {
    if (Collection() == url) {
        return;
    }
    // One transaction, so the new URL is never stored beside the old calendar's items or token. If
    // a step throws, the transaction stays open until Rollback.
    Begin();
    Exec("DELETE FROM items; DELETE FROM occurrences;");
    SetMeta("collection", url);
    SetMeta("sync_token", "");
    SetMeta("without_sync_collection", "");
    Commit();
}

std::string SyncState::SyncToken() {
    return Meta("sync_token");
}

void SyncState::SetSyncToken(const std::string& token) {
    SetMeta("sync_token", token);
}

std::string SyncState::WithoutSyncCollection() {
    return Meta("without_sync_collection");
}

void SyncState::SetWithoutSyncCollection(const std::string& day) {
    SetMeta("without_sync_collection", day);
}

std::string SyncState::SeriesWindowDay() {
    return Meta("series_window_day");
}

void SyncState::SetSeriesWindowDay(const std::string& day) {
    SetMeta("series_window_day", day);
}

std::vector<SyncItem> SyncState::Items() {
    std::vector<SyncItem> out;
    Statement s(db_, "SELECT uid, href, etag, kalid, hash, ics, readonly FROM items");
    while (s.Step()) {
        SyncItem i;
        i.Uid = s.Text(0);
        i.Href = s.Text(1);
        i.ETag = s.Text(2);
        i.KalId = static_cast<std::int32_t>(s.Int(3));
        i.Hash = s.Text(4);
        i.Ics = s.Text(5);
        i.ReadOnly = s.Int(6) != 0;
        out.push_back(std::move(i));
    }
    return out;
}

std::vector<std::int32_t> SyncState::KalIds() {
    std::vector<std::int32_t> out;
    Statement s(db_, "SELECT kalid FROM items");
    while (s.Step()) {
        out.push_back(static_cast<std::int32_t>(s.Int(0)));
    }
    return out;
}

void SyncState::Put(const SyncItem& i) {
    // Replaces the whole row of this uid, so every field of the item must be filled in. Its
    // occurrences are not touched.
    Statement s(db_, "INSERT OR REPLACE INTO items(uid, href, etag, kalid, hash, ics, readonly) "
                     "VALUES(?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, i.Uid).Bind(2, i.Href).Bind(3, i.ETag).Bind(4, std::int64_t{i.KalId}).Bind(5, i.Hash).Bind(6, i.Ics);
    s.Bind(7, std::int64_t{i.ReadOnly ? 1 : 0});
    s.Step();
}

void SyncState::Remove(const std::string& uid) {
    // Item and occurrences go together; otherwise IsOccurrence would still claim the KalIds of a
    // removed uid.
    Begin();
    Statement s(db_, "DELETE FROM items WHERE uid=?");
    s.Bind(1, uid);
    s.Step();
    Statement o(db_, "DELETE FROM occurrences WHERE uid=?");
    o.Bind(1, uid);
    o.Step();
    Commit();
}

std::vector<std::int32_t> SyncState::Occurrences(const std::string& uid) {
    std::vector<std::int32_t> out;
    Statement s(db_, "SELECT kalid FROM occurrences WHERE uid=? ORDER BY kalid");
    s.Bind(1, uid);
    while (s.Step()) {
        out.push_back(static_cast<std::int32_t>(s.Int(0)));
    }
    return out;
}

void SyncState::SetOccurrences(const std::string& uid, const std::vector<std::int32_t>& kalIds) {
    Begin();
    // The list is replaced, not merged: after {5, 6}, setting {6, 7} leaves 6 and 7.
    Statement d(db_, "DELETE FROM occurrences WHERE uid=?");
    d.Bind(1, uid);
    d.Step();
    for (const std::int32_t id : kalIds) {
        Statement s(db_, "INSERT OR REPLACE INTO occurrences(kalid, uid) VALUES(?, ?)");
        s.Bind(1, std::int64_t{id}).Bind(2, uid);
        s.Step();
    }
    Commit();
}

void SyncState::AddOccurrence(const std::string& uid, std::int32_t kalId) {
    // A KalId already listed under another uid moves to this one, and adding the same pair twice
    // changes nothing.
    Statement s(db_, "INSERT OR REPLACE INTO occurrences(kalid, uid) VALUES(?, ?)");
    s.Bind(1, std::int64_t{kalId}).Bind(2, uid);
    s.Step();
}

bool SyncState::IsOccurrence(std::int32_t kalId) {
    Statement s(db_, "SELECT 1 FROM occurrences WHERE kalid=?");
    s.Bind(1, std::int64_t{kalId});
    return s.Step();
}

std::vector<std::int32_t> SyncState::AllOccurrences() {
    std::vector<std::int32_t> out;
    Statement s(db_, "SELECT kalid FROM occurrences");
    while (s.Step()) {
        out.push_back(static_cast<std::int32_t>(s.Int(0)));
    }
    return out;
}

void SyncState::Begin() {
    // Only the outermost call opens a transaction. When a caller's Begin has made depth_ 1, Remove
    // takes it to 2 and back to 1, and the caller's Commit writes everything. IMMEDIATE takes the
    // write lock at once, not at the first change.
    if (depth_++ == 0) {
        Exec("BEGIN IMMEDIATE;");
    }
}

void SyncState::Commit() {
    if (--depth_ == 0) {
        Exec("COMMIT;");
    }
}

void SyncState::Rollback() {
    if (depth_ > 0) {
        // Ends all nesting levels at once, as inner ones have no savepoint of their own. The
        // result is ignored, so this does not throw and can be called while handling an exception.
        depth_ = 0;
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
}

} // namespace mirvalo
