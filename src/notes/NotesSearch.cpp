/*
 * Finds a term in the notes and keeps the list of earlier terms. The list is loaded by
 * ReadSearchHistory, reordered in memory by PushSearchTerm and stored by WriteSearchState, so a
 * pushed term is lost unless the state is written afterwards.
 */
#include "notes/NotesSearch.h"

#include "platform/IniFile.h"

namespace mirvalo {

namespace {

const QString kSearchSection = QString::fromLatin1(kNotesSearchSection);
const QString kHistorySection = QString::fromLatin1(kNotesHistorySection);
const QString kLastSearch = QStringLiteral("LetzteSuche");

} // namespace

NotesHit FindInNotes(const QString& text, const QString& term, qsizetype from) {
    NotesHit hit;
    // from may equal the text's size, as after a hit at the very end; that search simply finds
    // nothing.
    if (term.isEmpty() || from < 0 || from > text.size()) {
        return hit;
    }
    const qsizetype at = text.indexOf(term, from, Qt::CaseInsensitive);
    if (at >= 0) {
        hit.start = at;
        hit.length = term.size();
    }
    return hit;
}

QStringList ReadSearchHistory(const TIniFile& ini) {
    QStringList history;
    const QStringList keys = ini.ReadSection(kHistorySection);
    // The limit counts keys, not kept values: with 30 keys and two empty ones among the first 25,
    // the result has 23 terms.
    for (qsizetype i = 0; i < keys.size() && i < kSearchHistoryMax; ++i) {
        const QString value = ini.ReadString(kHistorySection, keys[i], QString());
        if (!value.isEmpty()) {
            history << value;
        }
    }
    return history;
}

QString ReadLastSearch(const TIniFile& ini) {
    return ini.ReadString(kSearchSection, kLastSearch, QString());
}

void PushSearchTerm(QStringList& history, const QString& term) {
    const qsizetype at = history.indexOf(term);
    if (at >= 0) {
        history.move(at, 0);
        return;
    }
    history.prepend(term);
    while (history.size() > kSearchHistoryMax) {
        history.removeLast();
    }
}

void WriteSearchState(TIniFile& ini, const QString& lastSearch, const QStringList& history) {
    ini.BeginUpdate();
    ini.WriteString(kSearchSection, kLastSearch, lastSearch);
    // Erasing first drops stale keys: when five stored terms shrink to three, HISTORY4 and
    // HISTORY5 would otherwise come back at the next read.
    ini.EraseSection(kHistorySection);
    for (qsizetype i = 0; i < history.size() && i < kSearchHistoryMax; ++i) {
        ini.WriteQuotedString(kHistorySection, QStringLiteral("HISTORY%1").arg(i + 1), history[i]);
    }
    ini.EndUpdate();
}

} // namespace mirvalo
