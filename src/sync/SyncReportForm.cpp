/*
 * Shows the outcome of a sync in a window: a summary on top, then tables for the changes here, the
 * changes on the server and the conflicts. The constructor builds the empty tables once, and Show
 * refills them for each report. Reports name appointments by KalId, so Show reads the records from
 * the database to put a readable line in the cell.
 */
#include "sync/SyncReportForm.h"

#include "sync/SyncSettings.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

namespace mirvalo {

// Qt::Window makes this a window of its own even when it has a parent.
TSyncReportForm::TSyncReportForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SyncReportForm"));
    setWindowTitle(QStringLiteral("Bericht der CalDAV-Synchronisation"));
    labelSummary_ = new QLabel(this);
    labelSummary_->setObjectName(QStringLiteral("LabelSummary"));
    // Messages can contain text from outside; as plain text, a "<" in them is shown and not taken
    // for markup.
    labelSummary_->setTextFormat(Qt::PlainText);
    labelSummary_->setWordWrap(true);
    // Builds a read-only table without rows; the number of headers sets the number of columns.
    const auto table = [this](const QString& name, const QString& accessible, const QStringList& headers) {
        auto* t = new QTableWidget(0, static_cast<int>(headers.size()), this);
        t->setObjectName(name);
        t->setAccessibleName(accessible);
        t->setHorizontalHeaderLabels(headers);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->horizontalHeader()->setStretchLastSection(true);
        return t;
    };
    tableConflicts_ =
        table(QStringLiteral("TableConflicts"), QStringLiteral("Konflikte"),
              {QStringLiteral("Fassung des Servers"), QStringLiteral("Eigene Fassung"), QStringLiteral("Was geschah")});
    tableHere_ = table(QStringLiteral("TableChangesHere"), QStringLiteral("Hier geänderte Termine"),
                       {QStringLiteral("Was"), QStringLiteral("Termin")});
    tableThere_ = table(QStringLiteral("TableChangesThere"), QStringLiteral("Auf dem Server geänderte Termine"),
                        {QStringLiteral("Was"), QStringLiteral("Termin")});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelSummary_);
    layout->addWidget(new QLabel(QStringLiteral("Hier geänderte Termine:"), this));
    layout->addWidget(tableHere_);
    layout->addWidget(new QLabel(QStringLiteral("Auf dem Server geänderte Termine:"), this));
    layout->addWidget(tableThere_);
    layout->addWidget(new QLabel(QStringLiteral("Konflikte (beide Fassungen sind erhalten):"), this));
    layout->addWidget(tableConflicts_);
    resize(720, 480);
}

// Can be called again on the same form: setRowCount drops surplus rows, and setItem replaces and
// deletes the item a cell held before.
void TSyncReportForm::Show(const SyncReport& report, const QDateTime& when, TDataBase& db,
                           const QStringList& changesHere) {
    tableHere_->setRowCount(static_cast<int>(changesHere.size()));
    for (int i = 0; i < changesHere.size(); ++i) {
        const QString& line = changesHere[i];
        // Each line holds the kind and the appointment, split at the first tab: "neu", a tab and
        // "Zahnarzt" fill the two columns. Later tabs stay in the second.
        const qsizetype tab = line.indexOf(u'\t');
        tableHere_->setItem(i, 0, new QTableWidgetItem(line.left(tab)));
        tableHere_->setItem(i, 1, new QTableWidgetItem(line.mid(tab + 1)));
    }
    tableHere_->resizeColumnsToContents();
    QString head =
        report.Ok ? QStringLiteral("Letzte Synchronisation: %1").arg(when.toString(QStringLiteral("dd.MM.yyyy hh:mm")))
                  : QStringLiteral("Die letzte Synchronisation ist fehlgeschlagen.");
    labelSummary_->setText(head + QStringLiteral("\n\n") + SyncSummaryText(report));
    std::map<std::int32_t, TKalRec> byId;
    // The appointments are read only if a row needs them; a report without conflicts or server
    // changes costs no query.
    if (!report.Conflicts.empty() || !report.ChangesThere.empty()) {
        for (const TKalRec& r : db.SelectTermine(TKalRec::Template())) {
            byId[r.KalId] = r;
        }
    }
    // An id without a record, such as the 0 of a conflict that kept no local version, is formatted
    // from an empty record.
    const auto line = [&](std::int32_t id) {
        const auto it = byId.find(id);
        return ConflictRecordLine(it == byId.end() ? TKalRec{} : it->second);
    };
    // The rows must exist before they are filled, as setItem ignores a cell outside the table.
    tableThere_->setRowCount(static_cast<int>(report.ChangesThere.size()));
    for (int i = 0; i < static_cast<int>(report.ChangesThere.size()); ++i) {
        const SyncChangeThere& c = report.ChangesThere[static_cast<std::size_t>(i)];
        // A deletion sent to the server may have no record left here; the UID then stands in for
        // the appointment's line.
        const auto it = byId.find(c.KalId);
        tableThere_->setItem(i, 0, new QTableWidgetItem(c.Kind));
        tableThere_->setItem(i, 1,
                             new QTableWidgetItem(it != byId.end() ? ConflictRecordLine(it->second)
                                                                   : QStringLiteral("(UID %1)").arg(c.Uid)));
    }
    tableThere_->resizeColumnsToContents();
    tableConflicts_->setRowCount(static_cast<int>(report.Conflicts.size()));
    int row = 0;
    for (const SyncConflict& c : report.Conflicts) {
        tableConflicts_->setItem(row, 0, new QTableWidgetItem(line(c.KalId)));
        tableConflicts_->setItem(row, 1, new QTableWidgetItem(line(c.CopyKalId)));
        tableConflicts_->setItem(row, 2, new QTableWidgetItem(c.Text));
        ++row;
    }
    tableConflicts_->resizeColumnsToContents();
    // show alone leaves a window that is already open behind the others, so it is also raised and
    // activated.
    show();
    raise();
    activateWindow();
}

} // namespace mirvalo
