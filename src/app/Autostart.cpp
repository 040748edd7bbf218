/*
 * Switches the reminder's start at login on and off through a desktop entry in the user's
 * autostart folder. The entry on disk is the only state kept here: the query reads it afresh on
 * each call, and switching off deletes it. Query and switch take its path from the same function,
 * so they agree on the file. Switching on checks the program path first, then builds the text with
 * the path quoted and writes it.
 */
#include "app/Autostart.h"

#include "platform/FileError.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef MIRVALO_APP_ID
// Must stay a plain string literal, because the Icon line joins it to its neighbours at compile
// time.
#define MIRVALO_APP_ID "org.example.mirvalo.Mirvalo"
#endif

namespace mirvalo {

std::string ReminderAutostartFileName() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative value counts as unset; otherwise the file's place would depend on the working
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return (base + QStringLiteral("/autostart/mirvalo-reminder.desktop")).toStdString();
}

QString AutostartExec(const QString& program) {
    // Inside the quotes of an Exec argument, '"', '`', '$' and '\' take a
    // backslash; the value as a whole then escapes every backslash once more,
    // and a field code's '%' is doubled.
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c;
    }
    // Has to follow the loop, so that the backslashes added there are doubled too: a$b becomes
    // a\$b and then a\\$b, and a single backslash ends up as four.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    // The quotes keep a path with spaces in one piece; /reminder stays outside them as an argument
    // of its own.
    return u'"' + quoted + QStringLiteral("\" /reminder");
}

std::string ReminderAutostartEntry(const QString& program) {
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Mirvalo-Reminder\n"
                                         "Comment=Fällige Termine bei der Anmeldung zeigen\n"
                                         "Exec=") +
                          AutostartExec(program) +
                          QStringLiteral("\n"
                                         "Icon=" MIRVALO_APP_ID "\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n");
    return entry.toStdString();
}

// A file that cannot be opened means off. An entry with neither switch-off key means on, and one
// such key is enough for off, whatever follows it.
bool ReminderAtLoginEnabled() {
    QFile file(QString::fromStdString(ReminderAutostartFileName()));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Keys count only inside this group; any other header ends it.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inEntry || eq < 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if ((key == QStringLiteral("Hidden") && value == QStringLiteral("true")) ||
            (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))) {
            return false;
        }
    }
    return true;
}

// Returns an empty string on success, otherwise a German message for the user. The program path
// matters only when switching on.
QString SetReminderAtLogin(bool enabled, const QString& program) {
    const std::string path = ReminderAutostartFileName();
    if (!enabled) {
        if (RemoveFile(path)) {
            return {};
        }
        return QStringLiteral("Der Reminder bei der Anmeldung konnte nicht abgeschaltet werden:\n") +
               QString::fromStdString(path) + QStringLiteral("\nlässt sich nicht löschen.");
    }
    // A line break would end the Exec line, and what follows it would be read
    // as further keys of the entry (a second Exec among them).
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph) {
            return QStringLiteral("Der Reminder bei der Anmeldung wurde nicht eingerichtet:\nDer Pfad des Programms "
                                  "enthält einen Zeilenumbruch oder ein Steuerzeichen:\n") +
                   QString(program).replace(u'\n', u'?').replace(u'\r', u'?');
        }
    }
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    try {
        if (!QDir().mkpath(folder)) {
            // Thrown so that a missing folder ends in the same message as a failed write.
            throw FileError(folder.toStdString(), "Ordner kann nicht angelegt werden");
        }
        PartFile file(path);
        file.Write(ReminderAutostartEntry(program));
        file.Commit();
    } catch (const FileError& e) {
        return QStringLiteral("Der Reminder bei der Anmeldung konnte nicht eingerichtet werden:\n") +
               QString::fromStdString(e.GermanMessage());
    }
    return {};
}

} // namespace mirvalo
