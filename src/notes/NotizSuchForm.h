#pragma once
// "In Notizen suchen": asks for a search term and offers the last 25 terms. Made
// for one search and freed afterwards; term and history live in the settings.
#include <QDialog>
#include <QStringList>

class QComboBox;

namespace mirvalo {

class TNotizSuchForm : public QDialog {
    Q_OBJECT
public:
    explicit TNotizSuchForm(QWidget* owner);

    // Shows the dialog modally; the field's text for "Suchen", else empty.
    int AskSearchTerm(QString& term);

    QComboBox* ComboBox() const { return comboBox_; }
    const QStringList& History() const { return history_; }

    // The steps around the modal loop, for tests.
    void FormShow();
    void BitBtnSuchClick();

    void done(int result) override;

private:
    void FormClose();

    QComboBox* comboBox_;
    QStringList history_;
    bool changed_ = false;
    bool closed_ = false;
};

} // namespace mirvalo
