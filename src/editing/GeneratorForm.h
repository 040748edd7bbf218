#pragma once
// The generator of periodic appointments: a single, non-modal window that makes
// a series of one-off appointments from a rule, lists them for the user to thin
// out or change one by one, and stores the rest. Rule settings can be kept under
// a name in the settings file.
#include "editing/GeneratorInput.h"
#include "store/KalRec.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace mirvalo {

class TMainForm;
class TMaskEdit;
class TRecordEdit;

class TGeneratorForm : public QWidget {
    Q_OBJECT
public:
    // The window as the main window's registry makes it: it frees itself on closing.
    static TGeneratorForm* Create(TMainForm* main);
    explicit TGeneratorForm(TMainForm* main);

    const std::vector<GeneratedTermin>& GenList() const { return genList_; }

    void FormShow();
    void BitBtnHeuteClick();
    void RadioButtonBisClick();
    bool MaskEditAbBisExit(TMaskEdit* field);
    bool MaskEditZeitVonBisExit(TMaskEdit* field);
    void ComboBoxTagChange(QComboBox* changed);
    void RadioButtonTagClick();
    void RadioButtonMonatClick();
    void MaskEditTagChange();
    void ComboBoxAlleMonateChange();
    void RadioButtonAlleTageClick();
    void CheckBoxCryptClick();
    void BitBtnCreateClick();
    void BitBtnDeleteClick();
    void ListSelectClick();
    void BitBtnChangeClick();
    void BitBtnOKClick();
    void BitBtnSaveMerkmaleClick();
    void BitBtnLoadMerkmaleClick();
    void BitBtnDeleteMerkmaleClick();

    // Where the last check sent the focus (None when it passed).
    GeneratorField LastRejection() const { return lastRejection_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Reject(GeneratorField field);
    QWidget* FieldWidget(GeneratorField field) const;
    GeneratorInput Input() const;
    TKalRec BuildOccurrence(const SeriesDate& date) const;
    void FillList();
    QString Line(const TKalRec& rec) const;
    void ShowEnd(const SeriesResult& result, const SeriesParams& params);
    QStringList ParameterFields() const;
    void SetParameterFields(const QStringList& fields);
    void LoadMerkmalNames();
    QString MerkmalName() const;

    TMainForm* main_;
    std::vector<GeneratedTermin> genList_;
    GeneratorField lastRejection_ = GeneratorField::None;
    bool shownOnce_ = false;

    TMaskEdit* ab_;
    QPushButton* heute_;
    QRadioButton* bis_;
    TMaskEdit* bisDate_;
    QRadioButton* mal_;
    TMaskEdit* malCount_;
    QTabWidget* pages_;
    QComboBox* xter_;
    QComboBox* tag_;
    QRadioButton* tagRule_;
    TMaskEdit* monthDay_;
    QRadioButton* monatRule_;
    QComboBox* alleMonate_;
    QRadioButton* alleTage_;
    TMaskEdit* alleTageCount_;
    QRadioButton* alleWochen_;
    TMaskEdit* alleWochenCount_;
    TMaskEdit* zeitVon_;
    TMaskEdit* zeitBis_;
    TMaskEdit* vorher_;
    TMaskEdit* nachher_;
    QCheckBox* crypt_;
    QPushButton* create_;
    TRecordEdit* text_;
    QListWidget* list_;
    QLabel* hinweis_;
    QPushButton* delete_;
    QPushButton* change_;
    QPushButton* ok_;
    QPushButton* close_;
    QComboBox* merkmale_;
    QPushButton* loadM_;
    QPushButton* saveM_;
    QPushButton* deleteM_;
};

} // namespace mirvalo
