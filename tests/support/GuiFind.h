#pragma once
// Finds a child widget by its object name, failing with the names it saw.
#include <QObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace mirvalo::test {

template <typename T = QObject> T* Find(QObject* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    if (found == nullptr) {
        QStringList names;
        for (QObject* o : parent->findChildren<QObject*>()) {
            if (!o->objectName().isEmpty()) {
                names << o->objectName();
            }
        }
        ADD_FAILURE() << "no child \"" << name.toStdString() << "\"; children: " << names.join(", ").toStdString();
    }
    return found;
}

} // namespace mirvalo::test
