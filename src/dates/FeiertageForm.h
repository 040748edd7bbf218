#pragma once
// "Feiertage und besondere Tage": the holidays and special days of one year, the
// year before or after, or of a range of years.
#include "dates/Holidays.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace mirvalo {

class TFeiertageForm : public QWidget {
    Q_OBJECT
public:
    explicit TFeiertageForm(QWidget* owner);

    int ShownYear() const { return shownYear_; }
    QTreeWidget* ListView() const { return list_; }

    void FillList();
    void BitBtnJahrVorClick();     // the lower button: a year forward
    void BitBtnJahrZurueckClick(); // the upper button: a year back
    void CheckBoxAppendClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowYear(int year);

    int shownYear_;
    bool shownOnce_ = false;
    TFeierRecList feierList_;
    QTreeWidget* list_;
    QPushButton* up_;
    QPushButton* down_;
    QCheckBox* append_;
    QLineEdit* years_;
};

} // namespace mirvalo
