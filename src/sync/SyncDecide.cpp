// What a sync does with each event once both sides are known: the decisions,
// the question before a mass deletion, and the local changes.
#include "sync/SyncEngine.h"

#include "platform/Clock.h"
#include "platform/FileError.h"

#include <QUuid>
#include <stdexcept>

namespace mirvalo {

namespace {

constexpr std::string_view kConflictPrefix = "Konflikt: ";
constexpr std::string_view kSyncModifier = "CalDAV";

using ByHash = std::multimap<std::string, std::int32_t>;

// Takes one appointment of that content out of the pool; 0 when none is left.
std::int32_t TakeByHash(ByHash& pool, const std::string& hash) {
    // Two appointments with equal content are two entries under one hash. Erasing by iterator
    // takes out just the one found, so each can be paired once. 0 can mean "none" because
    // LoadLocal keeps only ids above 0.
    auto it = pool.find(hash);
    if (it == pool.end()) {
        return 0;
    }
    const std::int32_t id = it->second;
    pool.erase(it);
    return id;
}

} // namespace

// Rebuilds local_ from the database. The memo texts are not taken from the records but read in one
// call for all collected ids and then joined by MemoId, because later steps copy Memo along with
// the rest of a record.
bool SyncEngine::LoadLocal() {
    local_.clear();
    TKalRecList& all = db_.SelectTermine(TKalRec::Template());
    std::vector<std::int32_t> memoIds;
    for (const TKalRec& rec : all) {
        if (rec.KalId > 0) {
            local_[rec.KalId] = rec;
            if (rec.MemoId > 0) {
                memoIds.push_back(rec.MemoId);
            }
        }
    }
    // The list is a reference to one the database hands out, so the records are copied into local_
    // before it is emptied.
    all.Clear();
    if (!memoIds.empty()) {
        const auto memos = db_.ReadMemos(memoIds);
        for (auto& [id, rec] : local_) {
            if (rec.MemoId > 0) {
                if (auto it = memos.find(rec.MemoId); it != memos.end()) {
                    rec.Memo = it->second;
                }
            }
        }
    }
    return true;
}

// Works on its own copy of the record. Both ids are zeroed so that a record copied from an
// existing appointment becomes a new one and does not share the old one's memo. The memo text is
// put back after AddTermin, so local_ holds it whatever the call did to the field; the new id is
// read from the record afterwards.
std::int32_t SyncEngine::AddLocal(TKalRec rec) {
    rec.KalId = 0;
    rec.MemoId = 0;
    const std::string memo = rec.Memo;
    db_.AddTermin(rec);
    rec.Memo = memo;
    local_[rec.KalId] = rec;
    report_.TouchedHere.push_back(rec.KalId);
    return rec.KalId;
}

// Copies the mapped content of s into an existing appointment and leaves its id, MemoId and owner
// alone. The state comes from the caller: 'A' brings a deleted appointment back, the record's own
// state keeps it as it was. A failed update throws, which ends the round in Decide.
void SyncEngine::TakeOver(TKalRec& rec, const TKalRec& s, char state) {
    rec.Day = s.Day;
    rec.Month = s.Month;
    rec.Year = s.Year;
    rec.ShowMonth = s.Month;
    rec.ShowYear = s.Year;
    rec.Period = s.Period;
    rec.Time = s.Time;
    rec.EndDay = s.EndDay;
    rec.EndMonth = s.EndMonth;
    rec.EndYear = s.EndYear;
    rec.EndTime = s.EndTime;
    rec.RemindBefore = s.RemindBefore;
    rec.Text = s.Text;
    rec.Memo = s.Memo;
    rec.State = state;
    if (!db_.UpdateTermin(rec)) {
        throw std::runtime_error("Ein Termin konnte nicht gespeichert werden.");
    }
    report_.TouchedHere.push_back(rec.KalId);
}

// The modifier set here is how ReplaceOccurrences later tells a date retired by the sync from one
// the user deleted by hand.
void SyncEngine::MarkDeleted(TKalRec& rec) {
    rec.State = 'L';
    rec.Modifier = std::string(kSyncModifier);
    rec.AckDate = "";
    if (!db_.SetTerminState(rec)) {
        throw std::runtime_error("Ein Termin konnte nicht als gelöscht markiert werden.");
    }
    report_.TouchedHere.push_back(rec.KalId);
}

void SyncEngine::AddFromServer(const std::string& uid, const std::string& href, const Remote& rem, const TKalRec& rec) {
    // The link is written before the appointment, so that a crash between the
    // two leaves a link the next sync completes by content, never a second copy.
    SyncItem item;
    item.Uid = uid;
    item.Href = href;
    item.ETag = rem.ETag;
    item.Ics = rem.Ics;
    state_.Put(item);
    // The second Put completes the link with the id and the content hash, the version later rounds
    // compare the local appointment against.
    item.KalId = AddLocal(rec);
    item.Hash = RecordHash(rec);
    state_.Put(item);
}

// The links are written in the same transaction as the appointments' batch: a
// crash before its commit leaves appointments the next sync links by content.
void SyncEngine::AddNewHere(std::vector<NewHere>& adds) {
    if (adds.empty()) {
        return;
    }
    std::vector<TKalRec> recs;
    recs.reserve(adds.size());
    for (const NewHere& add : adds) {
        // AddTermine takes the whole batch and the ids are read back from recs, so recs[i] must
        // stay in step with adds[i].
        recs.push_back(add.Rec);
        recs.back().KalId = 0;
        recs.back().MemoId = 0;
    }
    db_.AddTermine(recs);
    for (std::size_t i = 0; i < adds.size(); ++i) {
        SyncItem& item = adds[i].Item;
        item.KalId = recs[i].KalId;
        // The hash is taken from the record as it came from the server, not from the one that went
        // through the database call.
        item.Hash = RecordHash(adds[i].Rec);
        state_.Put(item);
        local_[item.KalId] = std::move(recs[i]);
        report_.TouchedHere.push_back(item.KalId);
        ++report_.AddedHere;
    }
    // Emptied so that the caller can go on collecting in the same vector.
    adds.clear();
}

// Deletes the dates of a series here and clears its list, but leaves the link itself. The caller
// has to remove or replace that.
void SyncEngine::RetireSeries(const std::string& uid) {
    for (const std::int32_t id : state_.Occurrences(uid)) {
        if (auto it = local_.find(id); it != local_.end() && it->second.State != 'L') {
            MarkDeleted(it->second);
        }
    }
    state_.SetOccurrences(uid, {});
}

void SyncEngine::AddSeries(const std::string& uid, const std::string& href, const Remote& rem, const ServerEvent& ev) {
    SyncItem item;
    item.Uid = uid;
    item.Href = href;
    item.ReadOnly = true;
    item.Ics = rem.Ics;
    // -1 keeps the link apart from a real appointment (above 0) and from one still to be completed
    // (0). The dates themselves are held in the occurrence list.
    item.KalId = -1;
    item.Hash = "series";
    state_.Put(item); // no ETag yet: a crash makes the next sync refresh it
    ReplaceOccurrences(uid, ev.Records);
    item.ETag = rem.ETag;
    state_.Put(item);
}

void SyncEngine::ReplaceOccurrences(const std::string& uid, const std::vector<TKalRec>& records) {
    // Dates that stay keep their appointment (and what was done with it here,
    // such as an acknowledgement); dates gone from the series or out of the
    // window are marked deleted here, new ones added. Series appointments no
    // link names (a sync cut short after adding them) are taken before new ones.
    ByHash had;
    for (const std::int32_t id : state_.Occurrences(uid)) {
        auto it = local_.find(id);
        if (it == local_.end()) {
            continue;
        }
        // The modifier is compared without its trailing padding. A date the sync itself retired is
        // left out of the pool, so if it comes back into the series it gets a new appointment.
        const std::string_view modifier = it->second.Modifier.view();
        const bool retired = it->second.State == 'L' &&
                             modifier.substr(0, TrimmedLength(modifier.data(), modifier.size())) == kSyncModifier;
        if (!retired) {
            had.emplace(RecordHash(it->second), id); // one deleted here by hand stays deleted
        }
    }
    // With dates A, B and C here and B, C and D in the series, B and C are taken from the pool and
    // keep their ids, D is added, and A is left over in the pool and marked deleted below.
    std::vector<std::int32_t> now;
    for (const TKalRec& rec : records) {
        const std::string hash = RecordHash(rec);
        std::int32_t id = TakeByHash(had, hash);
        if (id == 0) {
            id = TakeByHash(seriesStray_, hash);
        }
        now.push_back(id != 0 ? id : AddLocal(rec));
    }
    for (const auto& [hash, id] : had) {
        if (auto it = local_.find(id); it != local_.end() && it->second.State != 'L') {
            MarkDeleted(it->second);
        }
    }
    state_.SetOccurrences(uid, now);
}

// Works in phases: load both sides, decide per link, ask if needed, apply, then queue what is new
// here. While deciding, local changes are only collected in ops and server changes in pushes_, so
// a refused question leaves appointments and links as they were. An exception rolls back the open
// state transaction and finishes the round as failed.
void SyncEngine::Decide() {
    try {
        Step("decide");
        LoadLocal();
        std::vector<SyncItem>& items = items_; // read when the listing came; not needed after this round
        // Ids that already have a link or are dates of a series. They must stay out of the
        // matching by content, or one appointment could end up with two events.
        std::set<std::int32_t> linked;
        std::set<std::string> knownHrefs;
        for (const SyncItem& item : items) {
            knownHrefs.insert(item.Href);
            if (item.KalId > 0) {
                linked.insert(item.KalId);
            }
        }
        for (const std::int32_t id : state_.AllOccurrences()) {
            linked.insert(id);
        }
        // Series dates without a link are kept in a pool of their own, from which
        // ReplaceOccurrences takes them before it adds anything.
        seriesStray_.clear();
        for (const auto& [id, rec] : local_) {
            if (linked.count(id) == 0 && rec.State != 'L' && IsServerSeries(rec)) {
                seriesStray_.emplace(RecordHash(rec), id);
            }
        }
        // The window of the endless series moves with the date: once a day.
        const std::string today = Today().toString(Qt::ISODate).toStdString();
        const bool moveWindow = state_.SeriesWindowDay() != today;
        // Local appointments no event is linked to, by content: a first sync, a
        // lost state or a crash finds its partners here.
        ByHash pool;
        for (const auto& [id, rec] : local_) {
            if (linked.count(id) == 0 && SyncableRecord(rec)) {
                pool.emplace(RecordHash(rec), id);
            }
        }
        // Remembered now because matching empties the pool, while the first-sync question is asked
        // only after that.
        const bool poolFilled = !pool.empty();

        // Holds either a step to run or a plain addition (NewHere). Additions are kept as data so
        // that neighbouring ones can be written in one database call.
        std::vector<LocalOp> ops;
        SyncQuestion q;
        q.LinkedCount = static_cast<int>(items.size());
        // Taken once, so that the texts built in this round carry the same stamp.
        const QDateTime nowUtc = Clock::Now().toUTC();

        // Handles an event no appointment is linked to, in one of three ways: a series is added as
        // read-only dates, an event whose content equals an unlinked appointment is only linked to
        // it, and anything else becomes a new appointment. The steps capture copies because they
        // run long after this call has returned.
        auto newFromServer = [&](const std::string& uidHint, const std::string& href, const Remote& rem) {
            const ServerEvent ev = MapServerEvent(rem.Ics, Mapping);
            if (!ev.Valid) {
                return;
            }
            const std::string uid = !ev.Uid.empty() ? ev.Uid : uidHint;
            if (!ev.Expressible) {
                ops.push_back([this, uid, href, rem, ev] { AddSeries(uid, href, rem, ev); });
                ++q.FromServer;
                return;
            }
            const TKalRec rec = ev.Records[0];
            const std::string hash = RecordHash(rec);
            if (const std::int32_t id = TakeByHash(pool, hash); id != 0) {
                linked.insert(id);
                ++q.Matched;
                ops.push_back([this, uid, href, rem, id, hash] {
                    SyncItem item{uid, href, rem.ETag, id, hash, rem.Ics, false};
                    state_.Put(item);
                    ++report_.Matched;
                });
                return;
            }
            ++q.FromServer;
            ops.emplace_back(NewHere{{uid, href, rem.ETag, 0, {}, rem.Ics, false}, rec});
        };

        for (SyncItem& item : items) {
            const auto rit = remote_.find(item.Href);
            // A null pointer means nothing was reported for this address in this round. The event
            // then counts as neither gone nor fetched, that is, as unchanged on the server.
            const Remote* rem = rit != remote_.end() ? &rit->second : nullptr;
            const bool gone = rem != nullptr && rem->Gone;
            const bool fetched = rem != nullptr && rem->Fetched;
            if (item.ReadOnly) {
                if (gone) {
                    // A series counts as one deletion, however many dates it has here.
                    ++q.DeleteHere;
                    ops.push_back([this, uid = item.Uid] {
                        RetireSeries(uid);
                        state_.Remove(uid);
                        ++report_.DeletedHere;
                    });
                } else if (fetched && (rem->ETag != item.ETag || item.ETag.empty())) {
                    // The text is mapped again when the step runs. If one appointment can hold the
                    // rule now, the dates and the old link go first, since the new link uses the
                    // same UID.
                    ops.push_back([this, item, r = *rem] {
                        const ServerEvent ev = MapServerEvent(r.Ics, Mapping);
                        if (ev.Valid && ev.Expressible) {
                            // A series the record can hold now: one appointment.
                            RetireSeries(item.Uid);
                            state_.Remove(item.Uid);
                            AddFromServer(item.Uid, item.Href, r, ev.Records[0]);
                        } else {
                            AddSeries(item.Uid, item.Href, r, ev);
                        }
                        ++report_.ChangedHere;
                    });
                } else if (moveWindow) {
                    // The event did not change, so the text kept in the link is expanded again for
                    // the new window and nothing has to be fetched.
                    ops.push_back([this, item] {
                        const ServerEvent ev = MapServerEvent(item.Ics, Mapping);
                        if (ev.Valid && !ev.Expressible) {
                            ReplaceOccurrences(item.Uid, ev.Records);
                        }
                    });
                }
                continue;
            }
            // A link without an appointment comes from an addition that was cut short. If the text
            // is there, the event is treated as new and can find its appointment by content; if it
            // was neither fetched nor gone, the link waits for a later round.
            if (item.KalId == 0) {
                if (fetched) {
                    newFromServer(item.Uid, item.Href, *rem);
                } else if (gone) {
                    ops.push_back([this, uid = item.Uid] { state_.Remove(uid); });
                }
                continue;
            }
            const auto lit = local_.find(item.KalId);
            const bool exists = lit != local_.end();
            // Covers both a purged record and one still present but marked 'L'; exists tells them
            // apart where it matters.
            const bool localGone = !exists || lit->second.State == 'L';
            if (item.Hash.empty() || item.ETag.empty()) {
                // A write of ours the server did not confirm (a crash, a lost answer).
                const bool alive = exists && SyncableRecord(lit->second);
                if (!fetched) {
                    if (alive) {
                        // On the text meant for the server: what the other side added stays.
                        pushes_.push_back({PushKind::PutNew,
                                           item.Uid,
                                           item.KalId,
                                           item.Href,
                                           {},
                                           BuildEventIcs(item.Ics, lit->second, item.Uid, nowUtc, Mapping),
                                           RecordHash(lit->second)});
                    } else if (gone || !full_) {
                        ops.push_back([this, uid = item.Uid] { state_.Remove(uid); });
                    }
                    continue;
                }
                // The server has it: what we sent is the version both last agreed on,
                // unless the server's differs from it (then the server changed since).
                const ServerEvent sent = MapServerEvent(item.Ics, Mapping);
                const ServerEvent now = MapServerEvent(rem->Ics, Mapping);
                const std::string sentHash =
                    sent.Valid && sent.Expressible ? RecordHash(sent.Records[0]) : std::string();
                const bool same = now.Valid && now.Expressible && RecordHash(now.Records[0]) == sentHash;
                // "?" fills the field without matching a real value, so the comparison below sees
                // a change. Say we sent H1 and have H2 here now. If the server holds H1, its ETag
                // is accepted and only our side counts as changed: H2 is sent. If it holds H3, the
                // ETag becomes "?", both sides count as changed, and the conflict branch decides.
                item.Hash = sentHash.empty() ? std::string("?") : sentHash;
                item.ETag = same ? rem->ETag : std::string("?");
                // Both sides already have the same content, so only the link is completed; nothing
                // is sent or written to the appointment.
                if (alive && now.Valid && now.Expressible && RecordHash(now.Records[0]) == RecordHash(lit->second)) {
                    ops.push_back([this, item, r = *rem, hash = RecordHash(lit->second)] {
                        SyncItem done = item;
                        done.ETag = r.ETag;
                        done.Hash = hash;
                        done.Ics = r.Ics;
                        state_.Put(done);
                    });
                    continue;
                }
            }
            // A linked appointment. One that was enciphered since is left alone.
            const bool localChanged =
                exists && !localGone && SyncableRecord(lit->second) && RecordHash(lit->second) != item.Hash;
            // A new ETag shows only that the text differs. Whether mapped content changed is found
            // out later by comparing hashes.
            const bool serverChanged = fetched && rem->ETag != item.ETag;
            if (gone) {
                if (localGone) {
                    ops.push_back([this, uid = item.Uid] { state_.Remove(uid); });
                } else if (localChanged) {
                    // Deleted there, changed here: the change is kept and sent again;
                    // the link waits for the server's answer, so a cut-short sync sends it again too.
                    const TKalRec rec = lit->second;
                    ops.push_back([this, item] {
                        SyncItem pending = item;
                        pending.ETag.clear();
                        pending.Hash.clear();
                        state_.Put(pending);
                    });
                    pushes_.push_back({PushKind::PutNew,
                                       item.Uid,
                                       item.KalId,
                                       item.Href,
                                       {},
                                       BuildEventIcs(item.Ics, rec, item.Uid, nowUtc, Mapping),
                                       RecordHash(rec)});
                    report_.Conflicts.push_back({item.KalId, 0,
                                                 QStringLiteral("Auf dem Server gelöscht, hier geändert: "
                                                                "die geänderte Fassung wurde wieder gesendet.")});
                } else {
                    ++q.DeleteHere;
                    ops.push_back([this, uid = item.Uid, id = item.KalId] {
                        // Looked up again because steps that ran before this one may have changed
                        // local_.
                        if (auto it = local_.find(id); it != local_.end() && it->second.State != 'L') {
                            MarkDeleted(it->second);
                        }
                        state_.Remove(uid);
                        ++report_.DeletedHere;
                    });
                }
                continue;
            }
            if (serverChanged) {
                const ServerEvent ev = MapServerEvent(rem->Ics, Mapping);
                // Without a readable event the link keeps its old ETag, so the appointment and
                // what was last agreed on stay untouched.
                if (!ev.Valid) {
                    continue;
                }
                if (!ev.Expressible) {
                    // AddSeries rewrites the link under this UID as a series. An appointment
                    // changed here therefore loses its link, gets the conflict prefix, and is
                    // picked up by the last loop, which sends it under a new UID. An unchanged one
                    // gives way to the dates.
                    ops.push_back([this, item, r = *rem, ev, localChanged] {
                        if (auto it = local_.find(item.KalId); it != local_.end() && it->second.State != 'L') {
                            if (localChanged) {
                                TKalRec copy = it->second;
                                copy.Text = std::string(kConflictPrefix) + std::string(copy.Text.view());
                                TakeOver(it->second, copy, it->second.State);
                                report_.Conflicts.push_back(
                                    {item.KalId, item.KalId,
                                     QStringLiteral("Auf dem Server zu einer Serie geändert, hier geändert: "
                                                    "die Fassung von hier bleibt als eigener Termin.")});
                            } else {
                                MarkDeleted(it->second);
                            }
                        }
                        AddSeries(item.Uid, item.Href, r, ev);
                        ++report_.ChangedHere;
                    });
                    continue;
                }
                const TKalRec srec = ev.Records[0];
                const std::string shash = RecordHash(srec);
                const std::string lhash = exists ? RecordHash(lit->second) : std::string();
                ops.push_back([this, item, r = *rem, srec, shash, lhash, exists, localGone, localChanged] {
                    SyncItem next = item;
                    next.ETag = r.ETag;
                    next.Ics = r.Ics;
                    next.Hash = shash;
                    auto it = local_.find(item.KalId);
                    if (!exists) {
                        // Purged here meanwhile, changed there: the server's version comes back.
                        next.KalId = 0;
                        // Written without an id first, in the same order as in AddFromServer; the
                        // Put at the end of the step adds the new id.
                        state_.Put(next);
                        next.KalId = AddLocal(srec);
                        ++report_.AddedHere;
                        report_.Conflicts.push_back(
                            {next.KalId, 0,
                             QStringLiteral("Hier gelöscht, auf dem Server geändert: "
                                            "die Fassung des Servers wurde wiederhergestellt.")});
                    } else if (localGone) {
                        TakeOver(it->second, srec, 'A');
                        ++report_.ChangedHere;
                        report_.Conflicts.push_back(
                            {item.KalId, 0,
                             QStringLiteral("Hier gelöscht, auf dem Server geändert: "
                                            "die Fassung des Servers wurde wiederhergestellt.")});
                    } else if (!localChanged || shash == lhash) {
                        // The ETag can change without the mapped content, for example when only an
                        // attendee was added. The hashes are then equal, and just the link takes
                        // the new text and ETag.
                        if (shash != lhash) {
                            TakeOver(it->second, srec, it->second.State);
                            ++report_.ChangedHere;
                        }
                    } else {
                        // Both changed: the server's version keeps the appointment,
                        // the local one becomes a new appointment marked as conflict.
                        TKalRec copy = it->second;
                        copy.Text = std::string(kConflictPrefix) + std::string(copy.Text.view());
                        const std::string copyHash = RecordHash(copy);
                        std::int32_t copyId = 0;
                        // Looks for a conflict copy with the same content first, so that repeating
                        // this step does not add a second one. Dates of a series are not accepted
                        // as such a copy.
                        for (const auto& [id, rec] : local_) {
                            if (id != item.KalId && rec.State != 'L' && RecordHash(rec) == copyHash &&
                                !state_.IsOccurrence(id)) {
                                copyId = id; // made by a sync that was cut short
                                break;
                            }
                        }
                        if (copyId == 0) {
                            copyId = AddLocal(copy);
                        }
                        TakeOver(it->second, srec, it->second.State);
                        ++report_.ChangedHere;
                        report_.Conflicts.push_back(
                            {item.KalId, copyId,
                             QStringLiteral("Auf beiden Seiten geändert: der Termin hat die Fassung des Servers, "
                                            "die Fassung von hier steht als \"Konflikt: ...\" daneben.")});
                    }
                    state_.Put(next);
                });
                continue;
            }
            if (localGone) {
                ++q.DeleteThere;
                // Deletions and changes carry the ETag of the version last agreed on; a PutNew
                // goes out without one.
                pushes_.push_back({PushKind::Delete, item.Uid, item.KalId, item.Href, item.ETag, {}, {}});
            } else if (localChanged) {
                pushes_.push_back({PushKind::PutChange, item.Uid, item.KalId, item.Href, item.ETag,
                                   BuildEventIcs(item.Ics, lit->second, item.Uid, nowUtc, Mapping),
                                   RecordHash(lit->second)});
            }
        }
        for (const auto& [href, rem] : remote_) {
            if (rem.Fetched && knownHrefs.count(href) == 0) {
                // The last part of the address serves as UID if the event has none: "/cal/a1.ics"
                // gives "a1.ics". Without a slash, npos + 1 wraps to 0 and the whole string is
                // used.
                std::string file = href.substr(href.rfind('/') + 1);
                newFromServer(file, href, rem);
            }
        }

        // What is still in the pool found no partner on the server and will be sent as new.
        q.ToServer = static_cast<int>(pool.size());
        q.FirstSync = items.empty() && poolFilled && !remote_.empty();
        // More than ten and more than half of the links: 11 of 21 asks (22 > 21), 11 of 22 does
        // not (22 > 22 fails), and 10 of 10 does not either. Each side is measured on its own.
        const auto mass = [&](int n) { return n > 10 && 2 * n > q.LinkedCount; };
        q.MassDeletion = mass(q.DeleteHere) || mass(q.DeleteThere);
        if (q.FirstSync || q.MassDeletion) {
            // With no one to ask, a first sync goes ahead but a mass deletion is refused.
            const bool go = Confirm ? Confirm(q) : !q.MassDeletion;
            if (!go) {
                report_.Cancelled = true;
                Finish(false, q.MassDeletion
                                  ? QStringLiteral("Die Synchronisation würde %1 Termine hier und %2 auf dem Server "
                                                   "löschen und wurde nicht ausgeführt.")
                                        .arg(q.DeleteHere)
                                        .arg(q.DeleteThere)
                                  : QStringLiteral("Die erste Synchronisation wurde nicht ausgeführt."));
                // Returns before the new sync token is stored, so the next round starts from the
                // same point.
                return;
            }
        }

        // The local changes, in batches: each batch is on the disk before the
        // state that names it is committed.
        const std::size_t perCommit = static_cast<std::size_t>(std::max(1, LocalStepsPerCommit));
        // With 250 steps and 100 per commit the batches are 0-99, 100-199 and 200-249. The step
        // width is at least 1, as the loop would not advance otherwise.
        for (std::size_t from = 0; from < ops.size(); from += perCommit) {
            state_.Begin();
            {
                // The inner braces matter: bulk has to end before the state is committed below.
                TDataBase::Bulk bulk(db_);
                std::vector<NewHere> adds;
                for (std::size_t i = from; i < std::min(ops.size(), from + perCommit); ++i) {
                    Step("local");
                    if (ops[i].Add) {
                        adds.push_back(std::move(*ops[i].Add));
                        continue;
                    }
                    // Additions collected so far are written before a step that may depend on
                    // order. For add, add, step, add this gives one call for two records, the
                    // step, and a last call after the loop.
                    AddNewHere(adds); // the steps keep their order
                    ops[i].Run();
                }
                AddNewHere(adds);
            }
            Step("commit"); // the batch is on the disk, its links not yet
            state_.Commit();
        }
        // Appointments new here (and conflict copies) go to the server under a
        // UID of their own, linked before they are sent.
        state_.Begin();
        // Read afresh from the state, because the steps above have added, changed and removed
        // links.
        std::set<std::int32_t> nowLinked;
        for (const std::int32_t id : state_.KalIds()) {
            nowLinked.insert(id);
        }
        for (const std::int32_t id : state_.AllOccurrences()) {
            nowLinked.insert(id);
        }
        // An appointment with a push already queued must not get a second UID and be sent twice.
        for (const Push& p : pushes_) {
            nowLinked.insert(p.KalId);
        }
        // The file name is appended directly, so the calendar's path has to end in a slash.
        const std::string base = account_.CalendarUrl.path(QUrl::FullyDecoded).toStdString();
        for (const auto& [id, rec] : local_) {
            if (nowLinked.count(id) != 0 || !SyncableRecord(rec)) {
                continue;
            }
            const std::string uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + "@mirvalo";
            SyncItem item;
            item.Uid = uid;
            item.Href = base + uid + ".ics";
            item.KalId = id;
            // The link is stored with the text to be sent but without ETag and hash. If the answer
            // never comes, the next round recognises the unconfirmed write by these empty fields
            // and compares the server's text with this one.
            item.Ics = BuildEventIcs({}, rec, uid, nowUtc, Mapping);
            state_.Put(item);
            pushes_.push_back({PushKind::PutNew, uid, id, item.Href, {}, item.Ics, RecordHash(rec)});
        }
        // Token, window day and new links are committed together, after the local changes. A round
        // that fails earlier keeps the old token. Pushes still open need no token to be found
        // again: their links or hashes show them as pending.
        if (!newToken_.empty()) {
            state_.SetSyncToken(newToken_);
        }
        state_.SetSeriesWindowDay(today);
        state_.Commit();
    } catch (const FileError& e) {
        // Undoes only the state changes of the open transaction. Batches committed before it
        // remain valid.
        state_.Rollback();
        Finish(false, QString::fromStdString(e.GermanMessage()));
        return;
    } catch (const std::exception& e) {
        state_.Rollback();
        Finish(false, QString::fromUtf8(e.what()));
        return;
    }
    // Sending starts only after the links are committed, so an interrupted push always has a link
    // to resume from.
    PushNext();
}

} // namespace mirvalo
