#include "store/SelectScan.h"

#include "dates/Helper.h"
#include "store/Cipher.h"

#include <algorithm>

namespace mirvalo {

std::string Decipherer::Decipher(std::string_view stored) {
    std::string bytes = DecodeText(stored);
    if (keystream_.size() < bytes.size()) {
        keystream_ =
            CipherText(std::string(std::max(bytes.size(), 2 * keystream_.size()), '\0'), password_, kCipherSteps);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ keystream_[i]);
    }
    return bytes;
}

int FastDayNumber(int day, int month, int year) {
    static constexpr int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (month < 1 || month > 12 || year < 1) {
        return DayNumber(day, month, year); // damaged dates count as DayNumber counts them
    }
    const int e = year - 1;
    const int leapDay = month > 2 && IsLeapYear(year) ? 1 : 0;
    return e * 365 + e / 4 - e / 100 + e / 400 + kDaysBefore[month] + leapDay + day - 1;
}

void ParseKalRecordReusing(const char* in, TKalRec& rec) {
    rec.Day = static_cast<std::uint16_t>(NumberColumn<2>(in + kal_col::Day));
    rec.Month = static_cast<std::uint16_t>(NumberColumn<2>(in + kal_col::Month));
    rec.Year = static_cast<std::uint16_t>(NumberColumn<4>(in + kal_col::Year));
    rec.Time.assign(std::string_view(in + kal_col::Time, 5));
    rec.EndDay = static_cast<std::uint16_t>(NumberColumn<2>(in + kal_col::EndDay));
    rec.EndMonth = static_cast<std::uint16_t>(NumberColumn<2>(in + kal_col::EndMonth));
    rec.EndYear = static_cast<std::uint16_t>(NumberColumn<4>(in + kal_col::EndYear));
    rec.EndTime.assign(std::string_view(in + kal_col::EndTime, 5));
    rec.RemindBefore = static_cast<std::uint16_t>(NumberColumn<3>(in + kal_col::RemindBefore));
    rec.RemindAfter = static_cast<std::uint16_t>(NumberColumn<3>(in + kal_col::RemindAfter));
    rec.State = in[kal_col::State];
    rec.Period = TKalRec::DerivePeriod(rec.Month, rec.Year);
    rec.Text.assign(TextColumnValue(in + kal_col::Text, 80));
    rec.Memo.clear();
    rec.MemoId = NumberColumn<6>(in + kal_col::MemoId);
    rec.KontId = NumberColumn<6>(in + kal_col::KontId);
    rec.KalId = NumberColumn<6>(in + kal_col::KalId);
    rec.Secret.assign(TextColumnValue(in + kal_col::Secret, 8));
    rec.Owner.assign(TextColumnValue(in + kal_col::Owner, 20));
    rec.AckDate.assign(TextColumnValue(in + kal_col::AckDate, 16));
    rec.Modifier.assign(TextColumnValue(in + kal_col::Modifier, 20));
    rec.ShowMonth = rec.Month;
    rec.ShowYear = rec.Year;
    rec.DaysAway = 0;
}

void ParseKontRecordReusing(const char* in, TKontakteRec& rec) {
    rec.Name.assign(TextColumnValue(in + 0, 40));
    rec.Vorname.assign(TextColumnValue(in + 41, 40));
    rec.Strasse.assign(TextColumnValue(in + 82, 40));
    rec.Plz.assign(TextColumnValue(in + 123, 6));
    rec.Ort.assign(TextColumnValue(in + 130, 40));
    rec.Kategorie.assign(TextColumnValue(in + 171, 40));
    rec.TelePriv.assign(TextColumnValue(in + 212, 19));
    rec.TeleBeruf.assign(TextColumnValue(in + 232, 19));
    rec.MobilPriv.assign(TextColumnValue(in + 252, 15));
    rec.MobilBeruf.assign(TextColumnValue(in + 268, 15));
    rec.FaxPriv.assign(TextColumnValue(in + 284, 19));
    rec.FaxBeruf.assign(TextColumnValue(in + 304, 19));
    rec.EMail.assign(TextColumnValue(in + 324, 40));
    rec.Site.assign(TextColumnValue(in + 365, 40));
    rec.State = in[kont_col::State];
    rec.Memo.clear();
    rec.MemoId = NumberColumn<6>(in + kont_col::MemoId);
    rec.KontId = NumberColumn<6>(in + kont_col::KontId);
}

} // namespace mirvalo
