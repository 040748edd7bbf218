/*
 * Converts appointments, contacts and memo chunks to and from their fixed-width lines, and builds
 * the header lines and the initial counter file. The formatters first lay down a blank line with
 * its separators and then write each field at its fixed offset, so a field that is short or left
 * out stays blank. The parsers read the same offsets back, taking numbers through NumberColumn and
 * trimming most texts. Memo line breaks are swapped for a stored pair of the same length, which
 * keeps text lengths unchanged in both directions.
 */
#include "store/RecordFormat.h"

#include <algorithm>
#include <cstring>

namespace mirvalo {

namespace {

// Fills the last three bytes of a line; in an appointment line of 216 bytes these are 213 to 215,
// right after the 20 bytes of Modifier at 193.
void Terminate(char* rec, int len) {
    rec[len - 3] = '|';
    rec[len - 2] = '\r';
    rec[len - 1] = '\n';
}

// Leaves a zero as the blanks already in the line, which NumberColumn reads back as 0.
void PutNonZero(char* p, int width, std::uint16_t value) {
    if (value != 0) {
        PutNumber(p, width, value);
    }
}

// Column separators of the appointment line (the byte after every field).
constexpr int kKalSeparators[] = {2, 5, 10, 16, 19, 22, 27, 33, 37, 41, 43, 124, 131, 138, 145, 154, 175, 192};
// The same for the contact line. Each column starts one byte after a separator, so 40 is followed
// by the column at 41; the offsets in FormatKontRecord and ParseKontRecord have to agree with this
// list.
constexpr int kKontSeparators[] = {40, 81, 122, 129, 170, 211, 231, 251, 267, 283, 303, 323, 364, 405, 407, 414};

void BlankKal(char* out) {
    std::memset(out, ' ', kKalRecLen);
    for (int s : kKalSeparators) {
        out[s] = '|';
    }
    Terminate(out, kKalRecLen);
}

void BlankKont(char* out) {
    std::memset(out, ' ', kKontRecLen);
    for (int s : kKontSeparators) {
        out[s] = '|';
    }
    Terminate(out, kKontRecLen);
}

} // namespace

// Three lines of 23 bytes make the 69 of kIdFileLen. The counters start in the third line at 46,
// 53 and 60, the offsets RecordFormat.h names for them.
std::string IdFileContent() {
    return "NEXT- |NEXT- |NEXT- |\r\n"
           "MEMOID|KONTID|KALID |\r\n"
           "000001|000001|000001|\r\n";
}

std::string KalHeader() {
    std::string h(kKalRecLen, ' ');
    BlankKal(h.data());
    // Copies the title without its terminating zero and without a length check, so each title must
    // fit its column or it would overwrite the separator.
    auto put = [&h](int off, const char* text) { std::memcpy(h.data() + off, text, std::strlen(text)); };
    put(kal_col::Day, "TT");
    put(kal_col::Month, "MM");
    put(kal_col::Year, "JJJJ");
    put(kal_col::Time, "hh:mm");
    put(kal_col::EndDay, "TT");
    put(kal_col::EndMonth, "MM");
    put(kal_col::EndYear, "JJJJ");
    put(kal_col::EndTime, "hh:mm");
    put(kal_col::RemindBefore, "VOR");
    put(kal_col::RemindAfter, "BIS");
    put(kal_col::State, "S");
    put(kal_col::Text, "Text80");
    put(kal_col::MemoId, "MEMOID");
    put(kal_col::KontId, "KONTID");
    put(kal_col::KalId, "KALID ");
    put(kal_col::Secret, "GEHEIM  ");
    put(kal_col::Owner, "BESITZER");
    put(kal_col::AckDate, "QUIT-DATUM");
    put(kal_col::Modifier, "VERAENDERER");
    return h;
}

std::string MemoHeader() {
    std::string h(kMemoRecLen, ' ');
    std::memcpy(h.data(), "Memo80", 6);
    // The chunk fills bytes 0 to 79, the state stands at 81 and the id at 83 to 88, which leaves
    // 89 to 91 for the line end.
    h[80] = '|';
    h[81] = 'S';
    h[82] = '|';
    std::memcpy(h.data() + 83, "MEMOID", 6);
    Terminate(h.data(), kMemoRecLen);
    return h;
}

std::string KontHeader() {
    std::string h(kKontRecLen, ' ');
    BlankKont(h.data());
    const std::pair<int, const char*> cols[] = {
        {0, "Name40"},        {41, "Vorname40"},   {82, "Strasse40"},    {123, "PLZ   "},      {130, "Ort40"},
        {171, "Kategorie40"}, {212, "TelePriv19"}, {232, "TeleBeruf19"}, {252, "MobilPriv15"}, {268, "MobilBeruf15"},
        {284, "FaxPriv19"},   {304, "FaxBeruf19"}, {324, "EMail40"},     {365, "Site40"},      {406, "S"},
        {408, "MEMOID"},      {415, "KONTID"},
    };
    for (const auto& [off, text] : cols) {
        std::memcpy(h.data() + off, text, std::strlen(text));
    }
    return h;
}

// Strips blanks from both ends and converts what is left. "  12  " gives 12, a blank column leaves
// nothing to convert and gives 0, and "1 2   " gives 0 because of the blank between its digits.
// The width must stay within nine digits for the result to fit.
std::int32_t ReadNumberColumn(const char* p, int width) {
    int b = 0;
    int e = width;
    while (b < e && p[b] == ' ') {
        ++b;
    }
    while (e > b && p[e - 1] == ' ') {
        --e;
    }
    std::int32_t v = 0;
    for (int i = b; i < e; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            return 0;
        }
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// A blank anywhere makes it fail, and out is then left untouched, so a caller can tell a damaged
// counter from a real 0.
bool ReadStrictNumber(const char* p, int width, std::int32_t& out) {
    std::int32_t v = 0;
    for (int i = 0; i < width; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            return false;
        }
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

std::string ReadTextColumn(const char* p, int width) {
    return std::string(TextColumnValue(p, width));
}

// Width 3 gives the limit 1000, so 1500 is written as 999, -4 as 000 and 42 as 042.
void PutNumber(char* p, int width, std::int64_t value) {
    std::int64_t limit = 1;
    for (int i = 0; i < width; ++i) {
        limit *= 10;
    }
    value = std::clamp<std::int64_t>(value, 0, limit - 1);
    // Filled from the right, which puts the leading zeros in place without counting digits.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Cuts text that is too long for the column and does not pad text that is too short, so the column
// must have been blanked before.
void PutText(char* p, int width, std::string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(width, 0)));
    if (n > 0) { // an empty view may carry no pointer at all, which memcpy must not get
        std::memcpy(p, text.data(), n);
    }
}

void FormatKalRecord(const TKalRec& rec, char* out) {
    // Has to come first: it would wipe out any field written earlier, and the calls below rely on
    // its blanks.
    BlankKal(out);
    PutNonZero(out + kal_col::Day, 2, rec.Day);
    PutNonZero(out + kal_col::Month, 2, rec.Month);
    PutNonZero(out + kal_col::Year, 4, rec.Year);
    PutText(out + kal_col::Time, 5, rec.Time);
    PutNonZero(out + kal_col::EndDay, 2, rec.EndDay);
    PutNonZero(out + kal_col::EndMonth, 2, rec.EndMonth);
    PutNonZero(out + kal_col::EndYear, 4, rec.EndYear);
    PutText(out + kal_col::EndTime, 5, rec.EndTime);
    // Unlike the dates, reminders and ids are written even when zero, as 000 or 000000.
    PutNumber(out + kal_col::RemindBefore, 3, rec.RemindBefore);
    PutNumber(out + kal_col::RemindAfter, 3, rec.RemindAfter);
    out[kal_col::State] = rec.State;
    PutText(out + kal_col::Text, 80, rec.Text);
    PutNumber(out + kal_col::MemoId, 6, rec.MemoId);
    PutNumber(out + kal_col::KontId, 6, rec.KontId);
    PutNumber(out + kal_col::KalId, 6, rec.KalId);
    PutText(out + kal_col::Secret, 8, rec.Secret);
    PutText(out + kal_col::Owner, 20, rec.Owner);
    PutText(out + kal_col::AckDate, 16, rec.AckDate);
    PutText(out + kal_col::Modifier, 20, rec.Modifier);
}

void ParseKalRecord(const char* in, TKalRec& rec) {
    // The cast loses nothing: the widest of these columns has four digits, and 9999 fits 16 bits.
    rec.Day = static_cast<std::uint16_t>(NumberColumn<2>(in + kal_col::Day));
    rec.Month = static_cast<std::uint16_t>(NumberColumn<2>(in + kal_col::Month));
    rec.Year = static_cast<std::uint16_t>(NumberColumn<4>(in + kal_col::Year));
    rec.Time.AssignColumn(in + kal_col::Time);
    rec.EndDay = static_cast<std::uint16_t>(NumberColumn<2>(in + kal_col::EndDay));
    rec.EndMonth = static_cast<std::uint16_t>(NumberColumn<2>(in + kal_col::EndMonth));
    rec.EndYear = static_cast<std::uint16_t>(NumberColumn<4>(in + kal_col::EndYear));
    rec.EndTime.AssignColumn(in + kal_col::EndTime);
    rec.RemindBefore = static_cast<std::uint16_t>(NumberColumn<3>(in + kal_col::RemindBefore));
    rec.RemindAfter = static_cast<std::uint16_t>(NumberColumn<3>(in + kal_col::RemindAfter));
    rec.State = in[kal_col::State];
    // Derived from the month and year just read, so it has to follow them.
    rec.Period = TKalRec::DerivePeriod(rec.Month, rec.Year);
    rec.Text.AssignTrimmedColumn(in + kal_col::Text);
    // The line holds only the memo's id. The text is emptied so that a refilled rec does not keep
    // the memo of the record before.
    rec.Memo.clear();
    rec.MemoId = NumberColumn<6>(in + kal_col::MemoId);
    rec.KontId = NumberColumn<6>(in + kal_col::KontId);
    rec.KalId = NumberColumn<6>(in + kal_col::KalId);
    rec.Secret.AssignTrimmedColumn(in + kal_col::Secret);
    rec.Owner.AssignTrimmedColumn(in + kal_col::Owner);
    rec.AckDate.AssignTrimmedColumn(in + kal_col::AckDate);
    rec.Modifier.AssignTrimmedColumn(in + kal_col::Modifier);
    // These fields are not in the line either; they are set from the date on every parse so that
    // nothing from an earlier record remains.
    rec.ShowMonth = rec.Month;
    rec.ShowYear = rec.Year;
    rec.DaysAway = 0;
}

void FormatKontRecord(const TKontakteRec& rec, char* out) {
    // Blanks every column first, since PutText writes no padding.
    BlankKont(out);
    PutText(out + 0, 40, rec.Name);
    PutText(out + 41, 40, rec.Vorname);
    PutText(out + 82, 40, rec.Strasse);
    PutText(out + 123, 6, rec.Plz);
    PutText(out + 130, 40, rec.Ort);
    PutText(out + 171, 40, rec.Kategorie);
    PutText(out + 212, 19, rec.TelePriv);
    PutText(out + 232, 19, rec.TeleBeruf);
    PutText(out + 252, 15, rec.MobilPriv);
    PutText(out + 268, 15, rec.MobilBeruf);
    PutText(out + 284, 19, rec.FaxPriv);
    PutText(out + 304, 19, rec.FaxBeruf);
    PutText(out + 324, 40, rec.EMail);
    PutText(out + 365, 40, rec.Site);
    out[kont_col::State] = rec.State;
    PutNumber(out + kont_col::MemoId, 6, rec.MemoId);
    PutNumber(out + kont_col::KontId, 6, rec.KontId);
}

void ParseKontRecord(const char* in, TKontakteRec& rec) {
    rec.Name.AssignTrimmedColumn(in + 0);
    rec.Vorname.AssignTrimmedColumn(in + 41);
    rec.Strasse.AssignTrimmedColumn(in + 82);
    rec.Plz.AssignTrimmedColumn(in + 123);
    rec.Ort.AssignTrimmedColumn(in + 130);
    rec.Kategorie.AssignTrimmedColumn(in + kont_col::Kategorie);
    rec.TelePriv.AssignTrimmedColumn(in + 212);
    rec.TeleBeruf.AssignTrimmedColumn(in + 232);
    rec.MobilPriv.AssignTrimmedColumn(in + 252);
    rec.MobilBeruf.AssignTrimmedColumn(in + 268);
    rec.FaxPriv.AssignTrimmedColumn(in + 284);
    rec.FaxBeruf.AssignTrimmedColumn(in + 304);
    rec.EMail.AssignTrimmedColumn(in + 324);
    rec.Site.AssignTrimmedColumn(in + 365);
    rec.State = in[kont_col::State];
    // As with appointments, only the id comes from the line, and an old text must not stay behind.
    rec.Memo.clear();
    rec.MemoId = NumberColumn<6>(in + kont_col::MemoId);
    rec.KontId = NumberColumn<6>(in + kont_col::KontId);
}

// One chunk makes one line: text over 80 bytes is cut, so a longer memo must be split before it
// gets here. A shorter chunk keeps the blanks set first.
void FormatMemoRecord(std::string_view chunk, char state, std::int32_t memoId, char* out) {
    std::memset(out, ' ', kMemoRecLen);
    PutText(out, kMemoChunkLen, chunk);
    out[80] = '|';
    out[memo_col::State] = state;
    out[82] = '|';
    PutNumber(out + memo_col::MemoId, 6, memoId);
    Terminate(out, kMemoRecLen);
}

// Replaces only complete pairs; a single CR or LF stays as it is. CR CR LF becomes CR 0x01 0x01.
std::string MemoToStored(std::string_view memo) {
    std::string out(memo);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '\r' && out[i + 1] == '\n') {
            out[i] = '\x01';
            out[i + 1] = '\x01';
            // Steps over the second byte of the pair just replaced.
            ++i;
        }
    }
    return out;
}

// Pairs are taken from the left, so three 0x01 in a row become CR LF and one 0x01 that stays.
// Nothing moves, as both forms are two bytes long.
void RestoreLineBreaks(char* memo, std::size_t length) {
    char* const end = memo + length;
    for (char* p = memo;
         (p = static_cast<char*>(std::memchr(p, '\x01', static_cast<std::size_t>(end - p)))) != nullptr;) {
        // The bounds test comes first, because a 0x01 in the last byte has no neighbour to look
        // at.
        if (p + 1 < end && p[1] == '\x01') {
            p[0] = '\r';
            p[1] = '\n';
            // May land exactly on end; memchr then searches zero bytes, finds nothing and the loop
            // stops.
            p += 2;
        } else {
            ++p;
        }
    }
}

// Works on a copy, for callers that only have a view of the stored text; trailing blanks are kept.
std::string StoredToMemo(std::string_view stored) {
    std::string out(stored);
    RestoreLineBreaks(out.data(), out.size());
    return out;
}

} // namespace mirvalo
