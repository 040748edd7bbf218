#pragma once
// One two-way sync of the database with a CalDAV calendar. Asynchronous: Start
// returns at once, the network work runs on the event loop, the store calls are
// short, and Finished reports the outcome. Whatever happens on either side, in
// any order, with crashes in between, no appointment is lost or doubled:
//
// - the state (SyncState) is written after each confirmed server answer;
// - a new event is PUT with If-None-Match: * to an href made from its UID, a
//   change with If-Match and the last ETag, a deletion with If-Match; a 412
//   means the server changed first, and the next round treats it as a conflict;
// - both sides changed: the server's version keeps the appointment, the local
//   version becomes a new appointment "Konflikt: ..." sent to the server too;
// - deletions go through state 'L' on this side (never purged here);
// - a sync that would delete more than half of a side (and more than ten
//   appointments), and a first sync of two filled calendars, ask first.
#include "store/DataBase.h"
#include "sync/CalDavClient.h"
#include "sync/EventMapping.h"
#include "sync/SyncState.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvalo {

struct SyncConflict {
    std::int32_t KalId = 0;     // keeps the server's version
    std::int32_t CopyKalId = 0; // the local version (0: none kept, e.g. a restored deletion)
    QString Text;               // what happened (German)
};

// One event the sync wrote to the server.
struct SyncChangeThere {
    QString Kind;           // "neu", "geändert", "gelöscht"
    std::int32_t KalId = 0; // the appointment here
    QString Uid;            // for an appointment that is gone here
};

struct SyncReport {
    bool Ok = false;
    QString Message; // German: the error, or a summary
    int AddedHere = 0, ChangedHere = 0, DeletedHere = 0;
    int AddedThere = 0, ChangedThere = 0, DeletedThere = 0;
    int Matched = 0; // found on both sides by content
    std::vector<SyncConflict> Conflicts;
    int Requests = 0;
    bool Cancelled = false; // a question was answered "no"
    QByteArray PeerFingerprint;
    bool CertificateRejected = false;
    bool Busy = false;       // another sync of this database was running: nothing done
    bool StateReset = false; // the database files were replaced: links made anew by content
    // Every appointment the sync added, changed or marked here; a change of the
    // memo alone leaves the record's own line as it was.
    std::vector<std::int32_t> TouchedHere;
    std::vector<SyncChangeThere> ChangesThere;
};

// What a sync asks before it changes anything.
struct SyncQuestion {
    bool FirstSync = false; // both sides hold appointments and nothing is linked yet
    bool MassDeletion = false;
    int DeleteHere = 0, DeleteThere = 0;
    int LinkedCount = 0;
    int ToServer = 0, FromServer = 0, Matched = 0;
};

class SyncEngine : public QObject {
    Q_OBJECT
public:
    // dbDirectory holds the state file; the database must be open.
    SyncEngine(TDataBase& db, std::string dbDirectory, CalDavAccount account, QNetworkAccessManager* nam,
               QObject* parent = nullptr);
    ~SyncEngine() override;

    // Answers a SyncQuestion; true goes on. Without it a first sync goes on and
    // a mass deletion stops.
    std::function<bool(const SyncQuestion&)> Confirm;
    MappingOptions Mapping;
    // Events fetched per calendar-multiget, and such requests under way at once.
    // Radicale answers 10,000 events about a fifth faster in batches of 250 than
    // of 100, and slower with two or more at once (it works on one at a time).
    int MultigetBatch = 250;
    int MultigetsInFlight = 1;
    // Local steps per transaction of the state (and per write of new appointments).
    int LocalStepsPerCommit = 200;
    // For tests of crashes: called before each request and local step, and
    // before each commit of the state ("commit").
    std::function<void(const char* step)> OnStep;

    void Start();
    bool Running() const { return running_; }
    // Whether an appointment was expanded from a server series (read-only here).
    static bool IsServerSeries(const TKalRec& rec);

signals:
    void Finished(const mirvalo::SyncReport& report);

private:
    struct Remote {
        std::string ETag;
        std::string Ics;
        bool Fetched = false;
        bool Gone = false;
    };
    enum class PushKind { PutNew, PutChange, Delete };
    struct Push {
        PushKind Kind;
        std::string Uid;
        std::int32_t KalId = 0;
        std::string Href;
        std::string ETag; // If-Match
        std::string Ics;
        std::string Hash;
    };

    // A new appointment from the server; those of one batch of local steps are
    // added in one write.
    struct NewHere {
        SyncItem Item; // the link, without its KalId yet
        TKalRec Rec;
    };
    struct LocalOp {
        template <typename F> LocalOp(F run) : Run(std::move(run)) {}
        explicit LocalOp(NewHere add) : Add(std::move(add)) {}
        std::function<void()> Run;
        std::optional<NewHere> Add;
    };

    void BeginRound();
    void ListChanges(bool withToken);
    // refused: the server refused sync-collection just now.
    void ListByEtags(bool refused);
    void OnListed();
    void FetchNext();
    void SendFetches();
    void OnFetched(const DavReply& r, std::size_t begin, std::size_t end);
    void Decide();
    void PushNext();
    void Finish(bool ok, const QString& message);
    void FailReply(const DavReply& r, const QString& what);
    void Step(const char* name);
    std::string StatePath(const char* name) const;
    bool Lock();
    void Unlock();
    QDate Today() const;

    QUrl UrlOf(const std::string& path) const;
    std::string PathOf(const QString& href) const;
    bool LoadLocal();
    // The local side of the decisions (SyncDecide.cpp).
    void AddFromServer(const std::string& uid, const std::string& href, const Remote& rem, const TKalRec& rec);
    void AddNewHere(std::vector<NewHere>& adds);
    void AddSeries(const std::string& uid, const std::string& href, const Remote& rem, const ServerEvent& ev);
    void RetireSeries(const std::string& uid);
    // The series' appointments become those of records, keeping the dates that stay.
    void ReplaceOccurrences(const std::string& uid, const std::vector<TKalRec>& records);
    void TakeOver(TKalRec& rec, const TKalRec& server, char state);
    void MarkDeleted(TKalRec& rec);
    std::int32_t AddLocal(TKalRec rec);

    TDataBase& db_;
    std::string dir_;
    CalDavAccount account_;
    CalDavClient client_;
    SyncState state_;
    bool running_ = false;
    int lockFd_ = -1;
    int round_ = 0;
    bool again_ = false;            // a 412 asks for another round
    std::set<std::string> refetch_; // hrefs a 412 refused: fetched in the next round
    SyncReport report_;

    std::string newToken_;
    bool full_ = false;
    std::map<std::string, Remote> remote_; // by href
    std::vector<std::string> toFetch_;
    std::size_t fetchPos_ = 0;
    int fetching_ = 0; // batches under way
    std::vector<Push> pushes_;
    std::size_t pushPos_ = 0;
    std::map<std::int32_t, TKalRec> local_;                // by KalId, with memos
    std::vector<SyncItem> items_;                          // the state as the round began
    std::multimap<std::string, std::int32_t> seriesStray_; // series appointments no link names, by hash
};

} // namespace mirvalo
