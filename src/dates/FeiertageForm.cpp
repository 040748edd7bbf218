/*
 * Computes the German holidays and special days of one year or a range of years and lists them in
 * a small window with weekday, date and kind. The two arrow buttons step from shownYear_ through
 * ShowYear, which refills feierList_ and then has FillList rebuild the table from it. A range
 * typed beside the check box takes another way: it replaces feierList_ directly and leaves
 * shownYear_ alone, so the arrows go on from the last single year shown. The first list is
 * computed when the window is first shown, not in the constructor.
 */
#include "dates/FeiertageForm.h"
#include "ui/Accessible.h"

#include "dates/HolidayRange.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"
#include "platform/Timing.h"
#include "ui/BusyCursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace mirvalo {

TFeiertageForm::TFeiertageForm(QWidget* owner) : QWidget(owner, Qt::Window), shownYear_(Clock::Today().year()) {
    setObjectName(QStringLiteral("FeiertageForm"));
    // Closing deletes the window, so a pointer kept elsewhere is invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", 3);
    setWindowTitle(QStringLiteral("Feiertage und besondere Tage"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedWidth(385);
    setMinimumHeight(300);
    resize(385, 427);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels(
        {QStringLiteral("Tag"), QStringLiteral("WT"), QStringLiteral("Datum"), QStringLiteral("Art")});
    list_->setColumnWidth(0, 120);
    list_->setColumnWidth(1, 30);
    list_->setColumnWidth(2, 75);
    list_->setColumnWidth(3, 30);
    list_->header()->setSectionsClickable(false);
    up_ = new QPushButton(QStringLiteral("\u25B2"), this);
    up_->setObjectName(QStringLiteral("BitBtnJahrVor"));
    up_->setToolTip(QStringLiteral("ein Jahr zurück"));
    down_ = new QPushButton(QStringLiteral("\u25BC"), this);
    down_->setObjectName(QStringLiteral("BitBtnJahrZurueck"));
    down_->setToolTip(QStringLiteral("ein Jahr vor"));
    auto* legend = new QLabel(QStringLiteral("Legende: F: Feiertag, B: Besonderer Tag"), this);
    legend->setObjectName(QStringLiteral("Label2"));
    append_ = new QCheckBox(QStringLiteral("mehrere Jahre:"), this);
    append_->setObjectName(QStringLiteral("CheckBoxAppend"));
    years_ = new QLineEdit(this);
    years_->setObjectName(QStringLiteral("EditJahr"));
    // Nine characters hold the longest useful range, two four-digit years and the dash, as in
    // "1999-2003".
    years_->setMaxLength(9);
    NameControl(years_, QStringLiteral("mehrere Jahre, von - bis"));
    NameControl(up_, up_->toolTip());
    NameControl(down_, down_->toolTip());
    auto* example = new QLabel(QStringLiteral("(z.B. 99-03"), this);
    example->setObjectName(QStringLiteral("Label1"));
    auto* close = new QPushButton(QStringLiteral("S&chließen"), this);
    close->setObjectName(QStringLiteral("BitBtnClose"));
    close->setDefault(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0, 4, 4);
    grid->addWidget(up_, 0, 4);
    grid->addWidget(down_, 1, 4);
    grid->addWidget(legend, 4, 0, 1, 5);
    grid->addWidget(append_, 5, 0);
    grid->addWidget(years_, 5, 1);
    grid->addWidget(example, 5, 2);
    grid->addWidget(close, 5, 4);
    grid->setRowStretch(3, 1);
    // The upper button goes back a year and the lower one forward.
    connect(up_, &QPushButton::clicked, this, &TFeiertageForm::BitBtnJahrZurueckClick);
    connect(down_, &QPushButton::clicked, this, &TFeiertageForm::BitBtnJahrVorClick);
    connect(append_, &QCheckBox::clicked, this, &TFeiertageForm::CheckBoxAppendClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TFeiertageForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever a hidden window reappears; without the flag each one would
    // push it down another 120 pixels and throw away a range on display.
    if (!shownOnce_) {
        shownOnce_ = true;
        move(x(), y() + 120);
        ShowYear(shownYear_);
    }
}

void TFeiertageForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFeiertageForm::ShowYear(int year) {
    // The clamp keeps the year where the Easter formula holds: from 4199 a further step forward
    // asks for 4200 and gets 4199 again.
    shownYear_ = std::clamp(year, kFirstHolidayYear, kLastHolidayYear);
    // ComputeHolidays appends to the list, so the year shown before must go first or both would be
    // listed.
    feierList_.Clear();
    feierList_.ComputeHolidays(static_cast<std::uint16_t>(shownYear_));
    up_->setEnabled(shownYear_ > kFirstHolidayYear);
    down_->setEnabled(shownYear_ < kLastHolidayYear);
    FillList();
}

void TFeiertageForm::FillList() {
    BusyCursor busy;
    list_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(feierList_.Count());
    for (const TFeierRec& f : feierList_) {
        // A date value counts days from 30 December 1899, so 2.0 becomes 1 January 1900. The cast
        // drops a fraction, which these whole-day values do not have.
        const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(f.Date));
        items.append(new QTreeWidgetItem(QStringList{FromCp1252(f.Name), FormatDateTime(QStringLiteral("ddd"), d),
                                                     FormatDateTime(QStringLiteral("dd.mm.yyyy"), d),
                                                     QString(QChar::fromLatin1(f.Kind))}));
    }
    list_->addTopLevelItems(items);
}

void TFeiertageForm::BitBtnJahrVorClick() {
    ShowYear(shownYear_ + 1);
}

void TFeiertageForm::BitBtnJahrZurueckClick() {
    ShowYear(shownYear_ - 1);
}

// Only a tick that turns the box on does any work, and a range text that cannot be read leaves the
// list as it was. "99-03" lists 1999 to 2003. The timer's setChecked emits no clicked signal, so
// unticking does not come back here, and with append_ as its context the timer is dropped if the
// window closes first.
void TFeiertageForm::CheckBoxAppendClick() {
    if (append_->isChecked()) {
        if (const auto range = ParseYearRange(years_->text().toStdString())) {
            BusyCursor busy;
            feierList_ = HolidaysOfYears(range->first, range->second);
            FillList();
        }
    }
    // The box works as a push button: it comes up again a moment later.
    QTimer::singleShot(Timing::Get().holidayUncheckMs, append_, [box = append_] { box->setChecked(false); });
}

} // namespace mirvalo
