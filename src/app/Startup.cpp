/*
 * Recognises the reminder start and settles which folder the database is opened from.
 */
#include "app/Startup.h"

#include "platform/Paths.h"

namespace mirvalo {

bool IsReminderSwitch(const QStringList& arguments) {
    return arguments.size() == 1 && arguments.first() == QLatin1String(kReminderSwitch);
}

std::string StartDatabaseFolder(const std::string& dbPath) {
    // Blanks alone count as empty too.
    if (QString::fromStdString(dbPath).trimmed().isEmpty()) {
        return ProgramFolder();
    }
    return IncludeTrailingSeparator(dbPath);
}

} // namespace mirvalo
