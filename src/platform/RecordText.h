#pragma once
// What a text typed, pasted or dropped into a record field becomes before it is
// stored. Record fields hold Windows-1252 bytes, and "|" separates the columns of
// the data and export files, so neither a "|" nor a character the code page cannot
// hold may reach a record: they are left out (never stored as "?").
#include <QString>

namespace mirvalo {

enum class TextLines { Single, Multi };

// Composes decomposed characters first (so "e" + combining acute is "é"), then:
// drops "|", characters outside Windows-1252 and control characters. A single-line
// text turns line breaks and tabs into blanks (a CR LF pair into one blank); a
// multi-line text keeps tabs and turns CR LF, CR and LF into "\n".
QString CleanRecordText(const QString& text, TextLines lines);

// A memo as the control holds it ("\n") and as the record holds it (CR LF), both
// as Windows-1252 bytes on the record side.
std::string MemoToRecord(const QString& text);
QString MemoFromRecord(std::string_view bytes);

} // namespace mirvalo
