#pragma once
// The contact list window: finds contacts by words or by category, shows them in
// a table, creates, edits and deletes them and shows which are linked to
// appointments. Browse mode is a single non-modal window of the main window;
// select mode is a modal chooser for the appointment dialog.
#include "store/DataBase.h"
#include "store/KontakteRec.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace mirvalo {

class ContactTableModel;
class TMainForm;

class TKontListForm : public QDialog {
    Q_OBJECT
public:
    TKontListForm(QWidget* owner, TDataBase& db);
    ~TKontListForm() override;

    // Browse mode: a window of the main window, which it registers with.
    static TKontListForm* CreateBrowser(TMainForm* main);

    // Select mode: shows contact as the only row, runs modally and copies the
    // chosen contact back; OK only through "Kontakt nach &Termin übernehmen".
    int ExecuteSelect(TKontakteRec& contact);
    // The first steps of ExecuteSelect, for tests that drive the window themselves.
    void PrepareSelect(const TKontakteRec& contact);

    void FormShow();
    void FillCategories();
    void BitBtnSuchenClick();
    void BitBtnEditierenClick();
    void BitBtnLoeschenClick();
    void BitBtnNeuClick();
    void BitBtnVerknuepfungClick();
    void BitBtnUebernehmenClick();
    void BitBtnSchliessenClick();

    const TKontakteRecList& Contacts() const { return contacts_; }
    const TKontakteRec& CurrentContact() const { return current_; }
    bool SelectMode() const { return selectMode_; }
    QTreeView* ListView() const { return list_; }
    // The text of a cell as the table shows it.
    QString CellText(int row, int column) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void SetRow(int row, const TKontakteRec& contact);
    void SelectRow(int row);
    int SelectedRow() const;
    void ListViewSelectItem();
    void SetDefault(QPushButton* button);
    void ReportFailure(const QString& text);

    TDataBase& db_;
    TMainForm* main_ = nullptr;
    TKontakteRecList contacts_;
    TKontakteRec current_;
    bool selectMode_ = false;
    bool shownOnce_ = false;
    bool clearingCategory_ = false;

    QLineEdit* search_;
    QComboBox* category_;
    QPushButton* suchen_;
    QTreeView* list_;
    ContactTableModel* model_;
    QLabel* count_;
    QPushButton* link_;
    QPushButton* schliessen_;
    QPushButton* editieren_;
    QPushButton* loeschen_;
    QPushButton* neu_;
    QPushButton* uebernehmen_;
};

} // namespace mirvalo
