#pragma once
// The search in the notes and the history of search terms, without a screen.
#include <QString>
#include <QStringList>

namespace mirvalo {

class TIniFile;

// Where a term was found: start and length in characters of the text searched.
struct NotesHit {
    qsizetype start = -1;
    qsizetype length = 0;
    bool Found() const { return start >= 0; }
};

// The first occurrence of term in text at or after from, compared without regard
// to case character by character in the text itself, so the hit's place and
// length are those of the text (a lower-cased copy may differ in length).
NotesHit FindInNotes(const QString& text, const QString& term, qsizetype from = 0);

inline constexpr int kSearchHistoryMax = 25;
inline constexpr const char* kNotesSearchSection = "NotizenSuche";
inline constexpr const char* kNotesHistorySection = "NotizenSuchHistory";

// The first 25 entries of the history section in file order, most recent first;
// empty values are skipped.
QStringList ReadSearchHistory(const TIniFile& ini);
// "LetzteSuche"; empty when missing.
QString ReadLastSearch(const TIniFile& ini);
// A search for term: an equal entry moves to the top, another term is put on top
// and the list is cut to 25 entries. Equal means equal letter for letter.
void PushSearchTerm(QStringList& history, const QString& term);
// Writes "LetzteSuche" and the history as HISTORY1..n, each value enclosed in
// double quotes; keys beyond n are removed. One replacement of the file.
void WriteSearchState(TIniFile& ini, const QString& lastSearch, const QStringList& history);

} // namespace mirvalo
