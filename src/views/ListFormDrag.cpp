// The list window's table and its drag and drop: the table starts drags of its
// window's appointment, takes drops from other list windows, and works by keyboard.
#include "views/ListForm.h"

#include "store/DataBase.h"
#include "ui/Dialogs.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace mirvalo {

// ---- the table ----

TListView::TListView(TListForm* form) : QTableView(form), form_(form) {
    // Both directions are switched on: the table is the source of drags and the target of drops
    // from other list windows.
    setDragEnabled(true);
    setAcceptDrops(true);
    // A drop changes the appointment's day and has no row position, so no insertion mark is drawn.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Tab leaves the table for the buttons instead of walking its cells.
    setTabKeyNavigation(false);
}

TListForm* DragSourceList(const QObject* source, const QMimeData* mime) {
    // Only drags of this program carry a source object; those of other programs do not.
    const auto* view = qobject_cast<const TListView*>(source);
    // The format is checked as well as the source, so a drag of a list table that carries no
    // appointment is turned away too.
    if (view == nullptr || mime == nullptr || !mime->hasFormat(QString::fromLatin1(kTerminMimeType))) {
        return nullptr;
    }
    // The target works on the source window's current record; the number in the mime data is not
    // read here.
    return view->Form();
}

void TListView::mousePressEvent(QMouseEvent* event) {
    // The base class goes first, so the selection is settled before the right button is looked at.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::RightButton && event->modifiers() == Qt::NoModifier) {
        const QModelIndex index = indexAt(event->pos());
        // A row outside the selection becomes the only selected one, because ShowPopup opens the
        // menu for exactly one selected row. A press on a selected row leaves the selection as it
        // is.
        if (index.isValid() && !selectionModel()->isRowSelected(index.row(), {})) {
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        ShowPopup(viewport()->mapToGlobal(event->pos()) + QPoint(0, 20));
    }
}

void TListView::ShowPopup(const QPoint& globalPos) {
    if (selectionModel()->selectedRows().size() == 1) {
        form_->findChild<QMenu*>(QStringLiteral("PopupMenuList"))->popup(globalPos);
    }
}

// A visible current row with left edge 0 and bottom 59 puts the menu at (20, 59) of the viewport;
// without a current row it goes to (20, 20).
void TListView::ShowPopupAtRow() {
    const QModelIndex current = currentIndex();
    const QRect row = current.isValid() ? visualRect(current) : QRect();
    ShowPopup(viewport()->mapToGlobal(row.isValid() ? QPoint(row.left() + 20, row.bottom()) : QPoint(20, 20)));
}

void TListView::contextMenuEvent(QContextMenuEvent* event) {
    // The right button opens the menu on its press; a context-menu request from the keyboard opens it at the row.
    if (event->reason() != QContextMenuEvent::Mouse) {
        ShowPopupAtRow();
    }
    // Accepted in both cases, so the request does not travel on to the parent widget and open
    // something there.
    event->accept();
}

void TListView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        ShowPopupAtRow();
        return;
    }
    // Keypad Enter and Delete arrive with KeypadModifier and count like the main keys. With Ctrl,
    // Shift or Alt these keys go to the table.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            form_->PressDefaultButton();
            return;
        case Qt::Key_Delete:
            form_->DeleteKey();
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

// CanStartDrag must come first: it fills the form's current record, from which the number is taken
// and which the target window reads while the drag runs.
void TListView::startDrag(Qt::DropActions) {
    if (!form_->CanStartDrag()) {
        return;
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kTerminMimeType), QByteArray::number(form_->CurrentRec().KalId));
    drag->setMimeData(mime);
    // exec returns only when the drag has ended, so a drop in another list window has been carried
    // out by then. Its result tells ListViewEndDrag whether a row has to go.
    const Qt::DropAction action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    form_->ListViewEndDrag(action != Qt::IgnoreAction, action == Qt::CopyAction);
}

void TListView::dragEnterEvent(QDragEnterEvent* event) {
    TakeOwnDragEnter(event);
}

void TakeOwnDragEnter(QDragEnterEvent* event) {
    // Entering tests only where the drag comes from. Date and filters are judged on each move, so
    // a drag may enter a table that then refuses it.
    if (DragSourceList(event->source(), event->mimeData()) != nullptr) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TListView::dragMoveEvent(QDragMoveEvent* event) {
    TListForm* source = DragSourceList(event->source(), event->mimeData());
    if (source != nullptr && form_->ListViewDragOver(source)) {
        // Ctrl chooses the copy. The action set here needs accept(), since acceptProposedAction()
        // would put the proposed one back.
        event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TListView::dropEvent(QDropEvent* event) {
    TListForm* source = DragSourceList(event->source(), event->mimeData());
    const bool copy = (event->modifiers() & Qt::ControlModifier) != 0;
    // The conditions are tested again at the drop, and the event is accepted only once the store
    // has been changed. A refused drop must stay ignored, or the source would remove its row.
    if (source != nullptr && form_->ListViewDragOver(source) && form_->ListViewDragDrop(source, copy)) {
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- drag and drop ----

bool TListForm::CanStartDrag() {
    // Several selected rows cannot be dragged, since the windows exchange a single current record.
    // That record is set even when the answer turns out to be no.
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) {
        return false;
    }
    currentRec_ = entries_[rows.front()];
    return Draggable(currentRec_, main_->ActivePassword());
}

// Relies on the source's CanStartDrag having set its current record. Only a day list can be a
// target, because only it has one date to give the appointment.
bool TListForm::ListViewDragOver(TListForm* source) const {
    if (source == this || source == nullptr || params_.Kind != kListDay) {
        return false;
    }
    const TKalRec& s = source->CurrentRec();
    int d = 0, m = 0, y = 0;
    ListDateParts(params_.ListDate, d, m, y);
    // An appointment already on this day is refused, for a copy as well as for a move.
    if (s.Day == d && s.Month == m && s.Year == y) {
        return false;
    }
    // The appointment must fit the filters, as it becomes a row here: a list filtered to 'A'
    // refuses one in state 'Q'.
    if (params_.StateFilter != '*' && params_.StateFilter != s.State) {
        return false;
    }
    return params_.PeriodFilter == '*' || params_.PeriodFilter == s.Period;
}

// Reads the record again from its place in the store. The KalId comparison catches a place that
// now holds another appointment, and the rest repeats the terms of Draggable. rec is overwritten
// only on success.
bool TListForm::RereadDragged(TKalRec& rec) const {
    const std::int32_t kalId = rec.KalId;
    TKalRec stored;
    stored.RecNo = rec.RecNo;
    if (rec.RecNo <= 0 || !main_->DataBase().ReadTermin(stored) || stored.KalId != kalId ||
        !Readable(stored, main_->ActivePassword()) || stored.Month == 0 || stored.Year == 0 || stored.EndDay != 0) {
        return false;
    }
    rec = stored;
    return true;
}

bool TListForm::ListViewDragDrop(TListForm* source, bool copy) {
    if (!ListViewDragOver(source)) {
        return false;
    }
    // A copy is changed, so the source's current record keeps its old date and its KalId for
    // ListViewEndDrag.
    TKalRec rec = source->CurrentRec();
    if (!RereadDragged(rec)) {
        ReportListFailure(QStringLiteral("Der Termin wurde inzwischen geändert und wird nicht verschoben."));
        return false;
    }
    int d = 0, m = 0, y = 0;
    ListDateParts(params_.ListDate, d, m, y);
    rec.Day = static_cast<std::uint16_t>(d);
    // The shown month and year are set along with the stored ones, because the row's date text is
    // made from the shown ones.
    rec.Month = rec.ShowMonth = static_cast<std::uint16_t>(m);
    rec.Year = rec.ShowYear = static_cast<std::uint16_t>(y);
    TDataBase& db = main_->DataBase();
    if (copy) {
        // A copy starts as the current user's own, without the last change and acknowledgement of
        // its model. A move keeps the owner and only notes who moved it.
        rec.Owner = main_->Settings().user_name;
        rec.Modifier = "";
        rec.AckDate = "";
        db.AddTermin(rec);
    } else {
        rec.Modifier = main_->Settings().user_name;
        if (!db.UpdateTermin(rec)) {
            ReportListFailure(QStringLiteral("Der Termin konnte nicht verschoben werden."));
            return false;
        }
    }
    // The row does without the memo text; its M mark depends on MemoId alone.
    rec.Memo.clear();
    currentRec_ = rec;
    AddRow(rec);
    UpdateCount();
    // The source learns of the move through the notice like every other list.
    main_->NotifyListWindows(this, rec);
    main_->RefreshCalendars();
    return true;
}

// Runs after the drop is complete. A copy or a refused drop leaves the source list unchanged.
void TListForm::ListViewEndDrag(bool accepted, bool copy) {
    if (!accepted || copy) {
        return;
    }
    // The moved appointment's row, if the notice has not removed it already.
    const std::vector<int> rows = SelectedRows();
    // The notice may have shifted or removed rows, so the index is checked against the list and
    // the KalId against the dragged appointment. Otherwise a neighbour's row could be deleted.
    if (!rows.empty() && rows.back() < entries_.Count() && entries_[rows.back()].KalId == currentRec_.KalId) {
        DeleteRow(rows.back());
        UpdateCount();
    }
}

} // namespace mirvalo
