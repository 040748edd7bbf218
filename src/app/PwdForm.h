#pragma once
// The password dialog: one field for the password (mode 0) or for its repetition
// (mode 1). Created once by the main window and reused.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirvalo {

class TMainForm;

class TPWDForm : public QDialog {
    Q_OBJECT
public:
    explicit TPWDForm(QWidget* parent = nullptr);

    // Shows the dialog modally; mrOk and the entry (Windows-1252), or mrCancel and
    // an empty password.
    int Execute(int mode, std::string& password);

    // The steps of Execute around the modal loop, for tests.
    void Prepare(int mode);
    void BitBtnOKClick();
    void BitBtnKeinPwdClick();
    const std::string& Entered() const { return entered_; }
    int Mode() const { return mode_; }

    QLineEdit* Field1() const { return field1_; }
    QLineEdit* Field2() const { return field2_; }

    // The options dialog's password step: old is the password the dialog opened
    // with, newPassword what its field holds on "OK". Returns the value the
    // dialog treats as old from now on.
    static std::string ChangePassword(TMainForm& main, TPWDForm& form, const std::string& oldPassword,
                                      const std::string& newPassword);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int mode_ = 0;
    std::string entered_;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* field1_ = nullptr;
    QLineEdit* field2_ = nullptr;
    QPushButton* bitBtnKeinPwd_ = nullptr;
    QPushButton* bitBtnOK_ = nullptr;
};

} // namespace mirvalo
