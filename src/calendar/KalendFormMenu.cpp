// The calendar window's menu: the filters of periodicity and state, and the
// navigation through months and years (also reached by the arrow keys and the
// scroll bar).
#include "calendar/KalendForm.h"

#include <QActionGroup>
#include <QMenuBar>
#include <QScrollBar>

namespace mirvalo {

// The order in which items are added matters: a filter item's position in periodItems_ or
// stateItems_ selects its letter in the string that the click handler passes to CheckFilterItem. A
// new item therefore needs its letter at the same position.
void TKalendForm::BuildMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral(">>Kal&ender<<"));
    menu->setObjectName(QStringLiteral("KalenderMenu"));
    // Headings inside the menu are disabled actions, so they show text but cannot be chosen.
    auto label = [menu](const QString& text) {
        QAction* a = menu->addAction(text);
        a->setEnabled(false);
    };
    auto checkItem = [this, menu](const QString& name, const QString& text, int tag, QList<QAction*>& group) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setData(tag);
        group << a;
        return a;
    };
    label(QStringLiteral("Periodizität:"));
    checkItem(QStringLiteral("MenuEgal"), QStringLiteral("&Egal"), 1, periodItems_);
    checkItem(QStringLiteral("MenuEinmalig"), QStringLiteral("Ei&nmalig"), 2, periodItems_);
    checkItem(QStringLiteral("MenuMonatlich"), QStringLiteral("&Monatlich"), 3, periodItems_);
    checkItem(QStringLiteral("MenuJaehrlich"), QStringLiteral("&Jährlich"), 4, periodItems_);
    menu->addSeparator();
    label(QStringLiteral("Zustand:"));
    checkItem(QStringLiteral("MenuZustandEgal"), QStringLiteral("E&gal"), 5, stateItems_);
    checkItem(QStringLiteral("MenuAktiv"), QStringLiteral("&Aktiv"), 6, stateItems_);
    checkItem(QStringLiteral("MenuQuittiert"), QStringLiteral("&Quittiert"), 7, stateItems_);
    checkItem(QStringLiteral("MenuZuLoeschen"), QStringLiteral("&Zu Löschen"), 8, stateItems_);
    menu->addSeparator();
    label(QStringLiteral("navigieren:"));
    auto nav = [this, menu](const QString& name, const QString& text, void (TKalendForm::*slot)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    nav(QStringLiteral("MenuMonatMinus1"), QStringLiteral("Monat -1      Pfeil links"),
        &TKalendForm::MenuMonatMinus1Click);
    nav(QStringLiteral("MenuMonatPlus1"), QStringLiteral("Monat +1     Pfeil rechts"),
        &TKalendForm::MenuMonatPlus1Click);
    nav(QStringLiteral("MenuJahrMinus1"), QStringLiteral("Jahr -1         Pfeil ab"),
        &TKalendForm::MenuJahrMinus1Click);
    nav(QStringLiteral("MenuJahrPlus1"), QStringLiteral("Jahr +1        Pfeil auf"), &TKalendForm::MenuJahrPlus1Click);
    nav(QStringLiteral("MenuHeute"), QStringLiteral("akt. Monat   Pos1"), &TKalendForm::MenuHeuteClick);
    // Connected once the lists are filled. The signal is triggered, not toggled, so the setChecked
    // calls in CheckFilterItem do not start the handlers again.
    for (QAction* a : periodItems_) {
        connect(a, &QAction::triggered, this, [this, a] { MenuPeriodClick(a); });
    }
    for (QAction* a : stateItems_) {
        connect(a, &QAction::triggered, this, [this, a] { MenuZustandClick(a); });
    }
}

// The filter items of one group are exclusive: only the clicked one stays checked.
char TKalendForm::CheckFilterItem(const QList<QAction*>& group, QAction* item, const char* filters) {
    for (QAction* a : group) {
        a->setChecked(false);
    }
    // Clicking an item that was already checked switches it off, so it is checked again here and
    // the group is never left without a choice after a click.
    item->setChecked(true);
    // An item outside the group gives -1, which is raised to 0 and so selects the first letter,
    // '*' in both filter strings.
    const qsizetype index = std::max<qsizetype>(0, group.indexOf(item));
    return filters[index];
}

void TKalendForm::MenuPeriodClick(QAction* item) {
    // The third item, "Monatlich", has index 2 and yields 'M', the letter that MarkAppointments
    // and PaintBoxDragOver compare with a record's Period. The new filter has to be stored before
    // the reload and the caption.
    periodFilter_ = CheckFilterItem(periodItems_, item, "*EMJ");
    LoadYear();
    UpdateCaption();
    PaintCalendar();
}

void TKalendForm::MenuZustandClick(QAction* item) {
    stateFilter_ = CheckFilterItem(stateItems_, item, "*AQL");
    LoadYear();
    UpdateCaption();
    PaintCalendar();
}

// Every navigation command ends the same way: reload when the year changed,
// then caption, scroll bar and grid.
void TKalendForm::Navigate(const std::function<void(TCalendarView&)>& step) {
    const int oldYear = view_.DisplayYear;
    // The whole view is kept, not just the year, because a step can change both: a month step from
    // the end of 9999 sets year 10000 and month 1, and restoring the year alone would jump to
    // January 9999.
    const TCalendarView before = view_;
    step(view_);
    if (view_.DisplayYear < 1 || view_.DisplayYear > 9999) {
        view_ = before; // the calendar ends with the years 1 and 9999
    }
    // Compared after the limit check, so a step refused at either end of the calendar does not
    // reload the year.
    if (view_.DisplayYear != oldYear) {
        LoadYear();
    }
    UpdateCaption();
    {
        // setValue emits a signal when the value differs. Blocking it keeps this adjustment from
        // being taken for a scroll by the user, and the block ends before the grid is painted.
        const QSignalBlocker block(scrollBar_);
        scrollBar_->setValue(view_.FirstMonth);
    }
    PaintCalendar();
}

void TKalendForm::MenuMonatPlus1Click() {
    Navigate([](TCalendarView& v) { v.MonthPlus1(); });
}
void TKalendForm::MenuMonatMinus1Click() {
    Navigate([](TCalendarView& v) { v.MonthMinus1(); });
}
void TKalendForm::MenuJahrPlus1Click() {
    Navigate([](TCalendarView& v) { v.YearPlus1(); });
}
void TKalendForm::MenuJahrMinus1Click() {
    Navigate([](TCalendarView& v) { v.YearMinus1(); });
}
void TKalendForm::MenuHeuteClick() {
    Navigate([this](TCalendarView& v) { v.Home(todayMonth_, todayYear_); });
}

// The day cursor's steps end as every navigation does (the view may follow).
bool TKalendForm::CursorKey(int delta, bool extend) {
    // Set inside the step, which Navigate runs before it returns, so the value is final when it is
    // tested below.
    bool moved = false;
    if (delta == 0) {
        moved = true; // only said again (the grid got the focus)
    } else {
        // The step gets the view as well as the cursor, so a move past the shown months can shift
        // the view, and Navigate then reloads and repaints as needed. AnnounceCursor must follow,
        // because it looks the cursor's day up among the shown days.
        Navigate([&](TCalendarView& v) { moved = MoveDayCursor(cursor_, delta, extend, v); });
    }
    if (moved) {
        AnnounceCursor();
    }
    return moved;
}

// The bar's position is the first shown month itself, the same value that Navigate writes back to
// it.
void TKalendForm::ScrollBarChange(int position) {
    view_.FirstMonth = position;
    LoadYear();
    UpdateCaption();
    PaintCalendar();
}

} // namespace mirvalo
