#pragma once
// The report of the last sync: what changed on each side, and every conflict
// with the server's version and the own version side by side. Opened from the
// main window's sync status panel.
#include "store/DataBase.h"
#include "sync/SyncEngine.h"

#include <QDateTime>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace mirvalo {

class TSyncReportForm : public QWidget {
    Q_OBJECT
public:
    explicit TSyncReportForm(QWidget* parent);
    // changesHere: the appointments the sync changed on this side, as report lines.
    void Show(const SyncReport& report, const QDateTime& when, TDataBase& db, const QStringList& changesHere = {});
    QTableWidget* ChangesHere() const { return tableHere_; }

    QLabel* Summary() const { return labelSummary_; }
    QTableWidget* Conflicts() const { return tableConflicts_; }

private:
    QLabel* labelSummary_ = nullptr;
    QTableWidget* tableConflicts_ = nullptr;
    QTableWidget* tableThere_ = nullptr;
    QTableWidget* tableHere_ = nullptr;
};

} // namespace mirvalo
