/*
 * Decides, without a window, whether only the reminder runs, which database folder opens and how
 * wide the main window becomes.
 */
#include "app/Startup.h"

#include "platform/Paths.h"

#include <algorithm>

namespace mirvalo {

bool IsReminderSwitch(const QStringList& arguments) {
    return arguments.size() == 1 && arguments.first() == QLatin1String(kReminderSwitch);
}

std::string StartDatabaseFolder(const std::string& dbPath) {
    if (QString::fromStdString(dbPath).trimmed().isEmpty()) {
        return ProgramFolder();
    }
    return IncludeTrailingSeparator(dbPath);
}

int ClampedBarWidth(int stored, int availableWidth, int minimumWidth) {
    // Keeps low within the upper bound, as std::clamp requires: available 800 and minimum 900 give
    // low 800, so a stored 2000 becomes 800.
    const int low = std::max(1, std::min(minimumWidth, availableWidth));
    return std::clamp(stored, low, std::max(low, availableWidth));
}

} // namespace mirvalo
