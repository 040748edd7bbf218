/*
 * Runs one sync as a chain of network callbacks on the event loop. Start takes the lock and opens
 * the state, then BeginRound lists the calendar, fetches the bodies that are new or differ, calls
 * Decide, and PushNext sends the queued writes one by one. Listing and fetching meet in remote_, a
 * map keyed by decoded path, so hrefs must pass through PathOf before they are looked up. A 412
 * leads to another round, up to three in all. Finish ends a run: it stops the client, releases the
 * lock and emits the report.
 */
#include "sync/SyncEngine.h"

#include "platform/Clock.h"
#include "platform/FileError.h"
#include "sync/DavXml.h"

#include <QNetworkAccessManager>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvalo {

SyncEngine::SyncEngine(TDataBase& db, std::string dbDirectory, CalDavAccount account, QNetworkAccessManager* nam,
                       QObject* parent)
    : QObject(parent), db_(db), dir_(std::move(dbDirectory)), account_(std::move(account)), client_(nam, this) {
    // Reads account_, not the parameter, which the initializer list has already moved from.
    client_.SetCredentials(account_.User, account_.Password);
    client_.SetAcceptedFingerprint(account_.AcceptedFingerprint);
    client_.SetTimeoutMs(account_.TimeoutMs);
    client_.SetAllowInsecureHttp(account_.AllowInsecureHttp);
    // Relative hrefs resolve against this URL: with "/cal/home/" the href "a.ics" becomes
    // "/cal/home/a.ics", without the last slash it would become "/cal/a.ics". The listings also
    // compare this path with each answer to skip the calendar's own entry.
    if (!account_.CalendarUrl.path().endsWith(QLatin1Char('/'))) {
        account_.CalendarUrl.setPath(account_.CalendarUrl.path() + QLatin1Char('/'));
    }
}

SyncEngine::~SyncEngine() {
    // The reply callbacks capture this, so requests under way are ended before the members go.
    client_.AbortAll();
    Unlock();
}

std::string SyncEngine::StatePath(const char* name) const {
    std::string path = dir_;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + name;
}

bool SyncEngine::Lock() {
    // Held for the whole sync, by this process alone: a second sync of the same
    // database (another instance, another window) is refused, not interleaved.
    lockFd_ = ::open(StatePath(kSyncLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        return true; // a directory without room for the lock file: the state file's own checks remain
    }
    // LOCK_NB makes a held lock fail at once, so the event loop is never blocked waiting for it.
    // Only an interrupting signal leads to another try; on other errors the descriptor is closed
    // and the sync refused.
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            Unlock();
            return false;
        }
    }
    return true;
}

void SyncEngine::Unlock() {
    if (lockFd_ >= 0) {
        ::close(lockFd_); // ends the flock
        // Marks the lock as released, so a repeated call does nothing. That happens in a refused
        // Start: Lock has already unlocked when Finish unlocks again.
        lockFd_ = -1;
    }
}

bool SyncEngine::IsServerSeries(const TKalRec& rec) {
    std::string owner(rec.Owner.view());
    // Trailing spaces are cut from a copy, so an owner padded with blanks still matches; a leading
    // blank does not.
    while (!owner.empty() && owner.back() == ' ') {
        owner.pop_back();
    }
    return owner == kSeriesOwner;
}

// A valid date in Mapping takes the place of the clock, also for the day mark that BeginRound and
// ListByEtags compare and write.
QDate SyncEngine::Today() const {
    return Mapping.Today.isValid() ? Mapping.Today : Clock::Today();
}

void SyncEngine::Step(const char* name) {
    if (OnStep) {
        OnStep(name);
    }
}

// Inverse of PathOf. DecodedMode takes the path literally, so a stored "/cal/a b.ics" goes out as
// "/cal/a%20b.ics", and a percent sign in a name is encoded, not read as an escape.
QUrl SyncEngine::UrlOf(const std::string& path) const {
    QUrl url = account_.CalendarUrl;
    url.setPath(QString::fromStdString(path), QUrl::DecodedMode);
    return url;
}

// Servers may answer with a full URL, an absolute path or a relative one. Resolving and decoding
// bring them to one spelling, the key used in remote_ and for the hrefs in the state.
std::string SyncEngine::PathOf(const QString& href) const {
    return account_.CalendarUrl.resolved(QUrl(href)).path(QUrl::FullyDecoded).toStdString();
}

// A call during a running sync is ignored. Failures found here are reported through Finished
// before Start returns, so receivers must be connected beforehand.
void SyncEngine::Start() {
    if (running_) {
        return;
    }
    running_ = true;
    report_ = SyncReport();
    round_ = 0;
    refetch_.clear();
    // Taken before the state file is opened, so a refused sync has not touched the state.
    if (!Lock()) {
        report_.Busy = true;
        Finish(false, QStringLiteral("Eine andere Synchronisation dieser Datenbank läuft gerade (in einem anderen "
                                     "Fenster oder Programm). Diese wurde nicht begonnen; bitte warten, bis die "
                                     "andere beendet ist, und dann noch einmal synchronisieren."));
        return;
    }
    const QString refused = client_.CheckUrl(account_.CalendarUrl);
    if (!refused.isEmpty()) {
        Finish(false, refused);
        return;
    }
    try {
        if (!state_.Open(StatePath(kSyncStateFileName))) {
            Finish(false, QStringLiteral("Die Zustandsdatei der Synchronisation kann nicht geöffnet werden: %1")
                              .arg(QString::fromStdString(state_.Error())));
            return;
        }
        state_.BindCollection(account_.CalendarUrl.toString().toStdString());
        // A rebuild or a backup copied back replaces kalender.db and gives its
        // appointments other KalIds: links of the old files must not be used.
        struct stat st {};
        // Device and inode identify the file itself, not its name: a copy moved to the same path
        // has another inode, and the pair, such as "2049:131", no longer matches. If stat fails,
        // the check is skipped and the sync goes on.
        if (::stat(db_.KalFileName().c_str(), &st) == 0) {
            report_.StateReset = state_.BindDatabase(std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                                                     std::to_string(static_cast<unsigned long long>(st.st_ino)));
        }
    } catch (const std::exception& e) {
        Finish(false, QString::fromUtf8(e.what()));
        return;
    }
    BeginRound();
}

// Clears what belongs to one round. refetch_ and report_ stay: the first carries the hrefs a 412
// refused into this round, the second adds up its counts over all rounds of the sync.
void SyncEngine::BeginRound() {
    ++round_;
    again_ = false;
    remote_.clear();
    toFetch_.clear();
    pushes_.clear();
    fetchPos_ = pushPos_ = 0;
    fetching_ = 0;
    newToken_.clear();
    bool lacks = false;
    try {
        // True only if the stored day is today's; a mark from yesterday no longer counts. If it
        // cannot be read, the sync simply tries sync-collection.
        lacks = state_.WithoutSyncCollection() == Today().toString(Qt::ISODate).toStdString();
    } catch (const std::exception&) {
        lacks = false;
    }
    if (account_.UseSyncCollection && !lacks) {
        ListChanges(true);
    } else {
        ListByEtags(false);
    }
}

void SyncEngine::FailReply(const DavReply& r, const QString& what) {
    // Set before Finish, which emits the report; later they would miss the receiver.
    report_.PeerFingerprint = r.PeerFingerprint;
    report_.CertificateRejected = r.CertificateRejected;
    Finish(false, ReplyErrorText(r, what));
}

// Asks for the changes since the stored token, or for the whole calendar when the token is empty.
// Refusals step down: first the same report without a token, then ListByEtags.
void SyncEngine::ListChanges(bool withToken) {
    const std::string token = withToken ? state_.SyncToken() : std::string();
    Step("list");
    client_.Send("REPORT", account_.CalendarUrl, {{"Depth", "0"}}, SyncCollectionBody(QString::fromStdString(token)),
                 [this, token](const DavReply& r) {
                     if (r.Status == 207) {
                         const DavMultistatus ms = ParseMultistatus(r.Body);
                         if (!ms.Ok) {
                             Finish(false, AbortedText(QStringLiteral("Abfrage der Änderungen"), ms.Error));
                             return;
                         }
                         // Decides what absence means in OnListed: after a request without a token
                         // a missing href is gone, after one with a token it is merely unchanged.
                         full_ = token.empty();
                         newToken_ = ms.SyncToken.toStdString();
                         const std::string self = account_.CalendarUrl.path(QUrl::FullyDecoded).toStdString();
                         for (const DavResponse& resp : ms.Responses) {
                             const std::string path = PathOf(resp.Href);
                             if (path == self || resp.IsCollection) {
                                 continue;
                             }
                             Remote& rem = remote_[path];
                             // In a sync-collection answer a 404 on a single entry reports a
                             // removed event, not a failed request.
                             if (resp.Status == 404) {
                                 rem.Gone = true;
                             } else {
                                 rem.ETag = resp.ETag.toStdString();
                             }
                         }
                         OnListed();
                         return;
                     }
                     const bool refusal = r.Status == 403 || r.Status == 409 || r.Status == 400 || r.Status == 412 ||
                                          r.Status == 415 || r.Status == 501 || r.Status == 405;
                     // RFC 3253's supported-report precondition names a server
                     // that lacks the report; a refused token has expired.
                     const bool noReport =
                         r.Body.contains("supported-report") || r.Status == 501 || r.Status == 405 || r.Status == 415;
                     // Example: a 403 without "supported-report" in its body, sent in answer to a
                     // token, leads to a full listing; a second 403 then finds the token empty and
                     // falls through to the ETags. A 501 goes there directly. The empty token
                     // keeps this from repeating.
                     if (refusal && !token.empty() && !noReport) {
                         ListChanges(false);
                         return;
                     }
                     if (refusal) {
                         // No sync-collection on this server: compare the ETags.
                         ListByEtags(true);
                         return;
                     }
                     FailReply(r, QStringLiteral("Abfrage der Änderungen"));
                 });
}

void SyncEngine::ListByEtags(bool refused) {
    Step("list");
    client_.Send("PROPFIND", account_.CalendarUrl, {{"Depth", "1"}}, PropfindEtagsBody(),
                 [this, refused](const DavReply& r) {
                     if (r.Status != 207) {
                         FailReply(r, QStringLiteral("Abfrage der Termine"));
                         return;
                     }
                     const DavMultistatus ms = ParseMultistatus(r.Body);
                     if (!ms.Ok) {
                         Finish(false, AbortedText(QStringLiteral("Abfrage der Termine"), ms.Error));
                         return;
                     }
                     // Written only now that the PROPFIND has worked, so a server that fails both
                     // requests is not marked.
                     if (refused) {
                         // Remembered for the day, so each sync costs one request; the next
                         // day sync-collection is tried again (the server may have learnt it).
                         try {
                             state_.SetWithoutSyncCollection(Today().toString(Qt::ISODate).toStdString());
                         } catch (const std::exception& e) {
                             Finish(false, QString::fromUtf8(e.what()));
                             return;
                         }
                     }
                     full_ = true;
                     // A PROPFIND yields no sync token; one left from an earlier answer would not
                     // belong to this listing.
                     newToken_.clear();
                     const std::string self = account_.CalendarUrl.path(QUrl::FullyDecoded).toStdString();
                     for (const DavResponse& resp : ms.Responses) {
                         const std::string path = PathOf(resp.Href);
                         if (path == self || resp.IsCollection || resp.ETag.isEmpty()) {
                             continue;
                         }
                         remote_[path].ETag = resp.ETag.toStdString();
                     }
                     OnListed();
                 });
}

// Compares the listing with the stored links and queues in toFetch_ the hrefs whose body is
// needed. Linked hrefs are settled in the first loop and unknown ones in the second, so none is
// queued twice.
void SyncEngine::OnListed() {
    std::vector<SyncItem>& items = items_;
    try {
        items = state_.Items();
    } catch (const std::exception& e) {
        Finish(false, QString::fromUtf8(e.what()));
        return;
    }
    std::set<std::string> known;
    for (const SyncItem& item : items) {
        known.insert(item.Href);
        auto it = remote_.find(item.Href);
        // A link lacking its appointment, hash or ETag cannot show that nothing changed, so its
        // event is fetched even if the ETags agree. The same goes for hrefs a 412 refused in the
        // round before.
        const bool incomplete =
            item.KalId == 0 || item.Hash.empty() || item.ETag.empty() || refetch_.count(item.Href) != 0;
        if (it == remote_.end()) {
            if (full_) {
                remote_[item.Href].Gone = true;
            } else if (incomplete) {
                toFetch_.push_back(item.Href); // a 404 in the answer says it is not there
            }
            continue;
        }
        // A stored "a1" against a listed "a2" is fetched; equal tags on a complete link cost no
        // request.
        if (!it->second.Gone && (incomplete || it->second.ETag != item.ETag)) {
            toFetch_.push_back(item.Href);
        }
    }
    for (const auto& [href, rem] : remote_) {
        if (!rem.Gone && known.count(href) == 0) {
            toFetch_.push_back(href);
        }
    }
    FetchNext();
}

// The batches go out one after the other; the next is sent before an answer
// is read, so the server works on it meanwhile. More may be under way at once
// (MultigetsInFlight; the network access manager keeps up to six connections
// to a host). Nothing is decided before all have answered.
void SyncEngine::FetchNext() {
    SendFetches();
    // Both conditions are needed: with all batches sent, an answer may still be under way. If
    // nothing had to be fetched, this goes straight on to Decide.
    if (fetching_ == 0 && fetchPos_ >= toFetch_.size()) {
        Decide();
    }
}

void SyncEngine::SendFetches() {
    // Limits below 1 count as 1; with 0 requests allowed nothing would be sent and Decide never
    // reached. Example: 600 hrefs in batches of 250 give the ranges 0 to 250, 250 to 500 and 500
    // to 600, the end excluded.
    while (fetching_ < std::max(1, MultigetsInFlight) && fetchPos_ < toFetch_.size()) {
        const std::size_t begin = fetchPos_;
        const std::size_t end = std::min(toFetch_.size(), begin + static_cast<std::size_t>(std::max(1, MultigetBatch)));
        QStringList hrefs;
        for (std::size_t i = begin; i < end; ++i) {
            hrefs.push_back(QString::fromUtf8(UrlOf(toFetch_[i]).path(QUrl::FullyEncoded).toUtf8()));
        }
        fetchPos_ = end;
        ++fetching_;
        Step("fetch");
        client_.Send("REPORT", account_.CalendarUrl, {{"Depth", "1"}}, MultigetBody(hrefs),
                     [this, begin, end](const DavReply& r) { OnFetched(r, begin, end); });
    }
}

// Takes one batch's answer; begin and end are its range in toFetch_, which stays unchanged until
// the next round.
void SyncEngine::OnFetched(const DavReply& r, std::size_t begin, std::size_t end) {
    // Frees the slot first, otherwise SendFetches below would find the limit of one still reached.
    --fetching_;
    if (r.Status != 207) {
        FailReply(r, QStringLiteral("Abruf der Termine"));
        return;
    }
    SendFetches();
    const DavMultistatus ms = ParseMultistatus(r.Body);
    if (!ms.Ok) {
        Finish(false, AbortedText(QStringLiteral("Abruf der Termine"), ms.Error));
        return;
    }
    std::set<std::string> answered;
    for (const DavResponse& resp : ms.Responses) {
        const std::string path = PathOf(resp.Href);
        Remote& rem = remote_[path];
        answered.insert(path);
        // An entry with neither data nor a status of its own matches neither branch: it keeps what
        // the listing said and only counts as answered.
        if (resp.Status == 404 || (resp.CalendarData.isEmpty() && resp.Status != 0)) {
            rem.Gone = true;
            rem.Fetched = false;
        } else if (!resp.CalendarData.isEmpty()) {
            rem.Fetched = true;
            rem.Gone = false;
            rem.Ics = resp.CalendarData.toStdString();
            // The tag sent along with the body replaces the listed one, since the event may have
            // changed between the two requests.
            if (!resp.ETag.isEmpty()) {
                rem.ETag = resp.ETag.toStdString();
            }
        }
    }
    // An href asked for but not mentioned counts as deleted: of three asked and two answered, the
    // third is marked gone.
    for (std::size_t i = begin; i < end; ++i) {
        if (answered.count(toFetch_[i]) == 0) {
            remote_[toFetch_[i]].Gone = true; // not there any more
        }
    }
    FetchNext();
}

// Sends the write at pushPos_ and calls itself from the answer, so one is under way at a time and
// its link is stored before the next goes out.
void SyncEngine::PushNext() {
    if (pushPos_ >= pushes_.size()) {
        if (again_) {
            // Rounds 1 and 2 may be followed by another; a 412 in round 3 ends the sync with an
            // error. Writes already confirmed stay in the state.
            if (round_ < 3) {
                BeginRound();
                return;
            }
            Finish(false, QStringLiteral("Der Server hat Änderungen wiederholt abgelehnt (412), weil sie sich mit "
                                         "anderen überschnitten. Bitte später noch einmal synchronisieren."));
            return;
        }
        Finish(true, QString());
        return;
    }
    // A copy, because the callback needs the values until the answer arrives.
    const Push p = pushes_[pushPos_];
    DavHeaders headers;
    QByteArray verb = "PUT";
    if (p.Kind == PushKind::PutNew) {
        headers.push_back({"If-None-Match", "*"});
    } else {
        headers.push_back({"If-Match", QByteArray::fromStdString(p.ETag)});
    }
    if (p.Kind == PushKind::Delete) {
        verb = "DELETE";
    }
    Step(p.Kind == PushKind::Delete ? "delete" : "put");
    client_.Send(verb, UrlOf(p.Href), headers,
                 p.Kind == PushKind::Delete ? QByteArray() : QByteArray::fromStdString(p.Ics),
                 [this, p](const DavReply& r) {
                     try {
                         if (r.Status == 412) {
                             // The server changed first: the next round fetches it
                             // and treats it as a conflict.
                             again_ = true;
                             // Makes OnListed fetch a linked event even when the next listing does
                             // not name it.
                             refetch_.insert(p.Href);
                         } else if (p.Kind == PushKind::Delete && (r.Status / 100 == 2 || r.Status == 404)) {
                             state_.Remove(p.Uid);
                             ++report_.DeletedThere;
                             report_.ChangesThere.push_back(
                                 {QStringLiteral("gelöscht"), p.KalId, QString::fromStdString(p.Uid)});
                         } else if (p.Kind != PushKind::Delete && r.Status / 100 == 2) {
                             SyncItem item;
                             item.Uid = p.Uid;
                             item.Href = p.Href;
                             item.KalId = p.KalId;
                             // If this is empty, OnListed sees the link as incomplete in the next
                             // sync and fetches the event to learn its tag.
                             item.ETag = r.ETag.toStdString();
                             item.Hash = p.Hash;
                             item.Ics = p.Ics;
                             state_.Put(item);
                             ++(p.Kind == PushKind::PutNew ? report_.AddedThere : report_.ChangedThere);
                             report_.ChangesThere.push_back(
                                 {p.Kind == PushKind::PutNew ? QStringLiteral("neu") : QStringLiteral("geändert"),
                                  p.KalId, QString::fromStdString(p.Uid)});
                         } else {
                             FailReply(r, p.Kind == PushKind::Delete ? QStringLiteral("Löschen auf dem Server")
                                                                     : QStringLiteral("Speichern auf dem Server"));
                             return;
                         }
                     } catch (const std::exception& e) {
                         Finish(false, QString::fromUtf8(e.what()));
                         return;
                     }
                     // Also reached after a 412, so one refused write does not hold up the rest;
                     // the new round begins when the queue is through.
                     ++pushPos_;
                     PushNext();
                 });
}

void SyncEngine::Finish(bool ok, const QString& message) {
    // Ends other requests first, such as a second batch still under way when one has failed, so
    // they do not carry on a sync that is over.
    client_.AbortAll();
    report_.Ok = ok;
    report_.Requests = client_.RequestCount();
    if (ok && message.isEmpty()) {
        report_.Message =
            QStringLiteral("Synchronisiert: hier %1 neu, %2 geändert, %3 gelöscht; auf dem Server %4 neu, %5 geändert, "
                           "%6 gelöscht; %7 Konflikte.")
                .arg(report_.AddedHere)
                .arg(report_.ChangedHere)
                .arg(report_.DeletedHere)
                .arg(report_.AddedThere)
                .arg(report_.ChangedThere)
                .arg(report_.DeletedThere)
                .arg(report_.Conflicts.size());
    } else {
        report_.Message = message;
    }
    // Both this and the lock are cleared before the signal, so a slot that calls Start again is
    // not turned away as busy.
    running_ = false;
    Unlock();
    emit Finished(report_);
}

} // namespace mirvalo
