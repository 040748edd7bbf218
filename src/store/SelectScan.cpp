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

} // namespace mirvalo
