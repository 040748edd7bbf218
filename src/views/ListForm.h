#pragma once
// The appointment list window: a table of appointments that a selection found,
// with new, edit, hide, mark for deletion, copy, properties, sorting, drag and
// drop to other day lists and calendars, and printing.
#include "app/MainForm.h"
#include "store/KalRec.h"
#include "views/ListRows.h"

#include <QTableView>
#include <QWidget>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;

namespace mirvalo {

class ListTableModel;
class TListForm;

// The table: starts drags of its window's appointment and takes drops from the
// tables of other list windows.
class TListView : public QTableView {
    Q_OBJECT
public:
    explicit TListView(TListForm* form);
    TListForm* Form() const { return form_; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowPopup(const QPoint& globalPos);
    void ShowPopupAtRow();
    TListForm* form_;
};

// The MIME type of an appointment dragged from a list window; drops of anything
// else, and from other programs, are refused.
inline constexpr const char* kTerminMimeType = "application/x-mirvalo-termin";
// The list window a drag came from, or nullptr for a drag from elsewhere.
TListForm* DragSourceList(const QObject* source, const class QMimeData* mime);
// The enter of every drag of ours is taken, whatever lies under its entry point
// (a margin that is no day, a row it may not go to): Qt sends the moves, which
// decide per position, and the drop only to a widget that accepted the enter.
void TakeOwnDragEnter(class QDragEnterEvent* event);
// A store failure of a list window, told in an error box.
void ReportListFailure(const QString& text);

class TListForm : public QWidget, public IAppointmentListWindow {
    Q_OBJECT
public:
    // Opened by the main window: takes the records of selection (which is left empty).
    static TListForm* Create(TMainForm* owner, TKalRecList& selection, int kind, double date,
                             const std::string& searchText);
    // Opened by a calendar: a day (kind 0) or a range (kind 1) with its filters.
    static TListForm* CreateForCalendar(TMainForm* owner, TKalRecList& selection, int kind, double date, bool fullWeeks,
                                        int firstDayNumber, int lastDayNumber, char stateFilter, char periodFilter);
    ~TListForm() override;

    QWidget* Window() override { return this; }
    void AppointmentChanged(QObject* sender, const TKalRec& rec) override;

    const ListParams& Params() const { return params_; }
    const TKalRecList& Entries() const { return entries_; }
    const TKalRec& CurrentRec() const { return currentRec_; }
    TListView* ListView() const { return view_; }
    QString CellText(int row, int column) const;
    void SelectRows(const std::vector<int>& rows);

    void BitBtnNewClick();
    void BitBtnEditClick();
    void BitBtnHideClick();
    void BitBtnDeleteClick();
    void BitBtnPrintClick();
    void BitBtnExportClick();
    void BitBtnCloseClick();
    void ListViewSelectItem();
    void ListViewColumnClick(int column);
    void KopierenClick();
    void PopUpClick();
    // Return and Enter on the table press the window's default button.
    void PressDefaultButton();
    // The Delete key does what "Löschen" does, while it is enabled.
    void DeleteKey();

    // Drag and drop; the table's events call these.
    bool CanStartDrag();
    bool ListViewDragOver(TListForm* source) const;
    bool ListViewDragDrop(TListForm* source, bool copy);
    void ListViewEndDrag(bool accepted, bool copy);

    // Reads the dragged appointment again and checks that it may still be moved:
    // the same appointment, readable, one-off on a single day. False (and nothing
    // written) otherwise.
    bool RereadDragged(TKalRec& rec) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TListForm(TMainForm* owner, TKalRecList& selection, const ListParams& params);
    void FormShow();
    void AddRow(const TKalRec& rec);
    void UpdateRow(int index, const TKalRec& rec);
    void DeleteRow(int index);
    void UpdateCount();
    std::vector<int> SelectedRows() const;
    // Replaces or removes the rows of rec after this window changed it.
    void ApplyChange(int index, const TKalRec& rec);
    void Notify(const TKalRec& rec);

    TMainForm* main_;
    ListParams params_;
    TKalRecList entries_;
    std::vector<char> updated_;
    TKalRec currentRec_;
    bool shownOnce_ = false;

    ListTableModel* model_;
    TListView* view_;
    QLabel* count_;
    QPushButton* new_;
    QPushButton* edit_;
    QPushButton* hide_;
    QPushButton* delete_;
    QPushButton* print_;
    QPushButton* export_;
    QPushButton* close_;
    QMenu* popup_;
};

} // namespace mirvalo
