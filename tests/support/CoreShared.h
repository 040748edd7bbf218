#pragma once
// The folder shared beside the project (the iCalendar corpus and its
// validators): the environment variable MIRVALO_SHARED_DIR where it is set,
// else ../shared of the source tree. Tests that need it skip when it is absent.
#include <QString>
#include <QtGlobal>

inline QString SharedDir() {
    const QString fromEnvironment = qEnvironmentVariable("MIRVALO_SHARED_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(MIRVALO_SHARED_DIR) : fromEnvironment;
}
