#pragma once
// The database location dialog "DB-Lokation auswählen": a combo box with the
// remembered database directories, a folder button and OK / Abbrechen. Used by
// "Wechseln..." and by the options dialog's start-directory button.
#include <QDialog>
#include <QStringList>
#include <string>

class QComboBox;
class QPushButton;
class QToolButton;

namespace mirvalo {

class TChooseDBForm : public QDialog {
    Q_OBJECT
public:
    // currentPath: the directory shown at first and where the folder dialog starts.
    explicit TChooseDBForm(const std::string& currentPath, QWidget* parent = nullptr);

    struct Result {
        int modalResult = 0; // mrOk or mrCancel
        std::string path;    // UTF-8; empty after "Abbrechen"
    };
    // Shows the dialog modally; on OK with a path, that path is remembered in the
    // settings file's DB_locations.
    Result Execute();
    // Runs the dialog for one use: the whole interface for its callers.
    static Result Choose(const std::string& currentPath, QWidget* parent = nullptr);

    // The handlers, callable from tests without exec().
    void FormShow();
    void ComboBoxChange();
    void SpeedButtonFolderClick();
    void BitBtnOKClick();
    void BitBtnCancelClick();

    const QStringList& Locations() const { return locations_; }
    const std::string& Path() const { return path_; }

private:
    std::string currentPath_;
    std::string path_;
    QStringList locations_;
    QComboBox* comboBox_ = nullptr;
    QToolButton* folderButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace mirvalo
