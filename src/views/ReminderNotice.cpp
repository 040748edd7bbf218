/*
 * Builds the notification from the list alone: the title counts every entry, the lines name the
 * first few, and no password is needed.
 */
#include "views/ReminderNotice.h"

#include "platform/Cp1252.h"
#include "store/Sorts.h"

namespace mirvalo {

TReminderNotice ReminderNotice(const TKalRecList& entries) {
    TReminderNotice notice;
    const int n = entries.Count();
    notice.summary = n == 1 ? QStringLiteral("1 Termin fällig") : QStringLiteral("%1 Termine fällig").arg(n);
    TKalRec rec;
    for (int i = 0; i < n && i < kNoticeTexts; ++i) {
        entries.Get(i, rec);
        notice.lines << (rec.Secret.empty() ? FromCp1252(rec.Text).trimmed()
                                            : QString::fromUtf8(kSecretPlaceholder.data(),
                                                                static_cast<qsizetype>(kSecretPlaceholder.size())));
    }
    // With five entries the fourth line reads "… und 2 weitere"; with exactly three it is left
    // out.
    if (n > kNoticeTexts) {
        notice.lines << QStringLiteral("… und %1 weitere").arg(n - kNoticeTexts);
    }
    return notice;
}

} // namespace mirvalo
