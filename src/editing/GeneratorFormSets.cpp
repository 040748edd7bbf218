// The generator window's named parameter sets: its fields as one line of the
// settings file, stored, loaded and deleted by name.
#include "editing/GeneratorForm.h"

#include "editing/SeriesRules.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "ui/Dialogs.h"
#include "ui/MaskEdit.h"
#include "ui/RecordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace mirvalo {

namespace {

// Each set is one key in this section: the key is the set's name, the value its fields joined into
// one line.
const QString kSection = QStringLiteral("TerminGenerator");

// Made anew for each access, so no settings object is kept between two button clicks.
TIniFile Settings() {
    return TIniFile(QString::fromStdString(SettingsFileName()));
}

QString OneZero(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The order is the storage format: SetParameterFields reads these values back by position, f[0] to
// f[18]. Moving or inserting an entry would make sets already stored load into the wrong fields.
QStringList TGeneratorForm::ParameterFields() const {
    return {
        QString::fromStdString(ab_->Text()),
        QString::fromStdString(bisDate_->Text()),
        QString::fromStdString(malCount_->Text()),
        OneZero(bis_->isChecked()),
        QString::number(xter_->currentIndex()),
        QString::number(tag_->currentIndex()),
        QString::fromStdString(monthDay_->Text()),
        alleMonate_->currentText(),
        OneZero(tagRule_->isChecked()),
        OneZero(monatRule_->isChecked()),
        QString::fromStdString(alleTageCount_->Text()),
        QString::fromStdString(alleWochenCount_->Text()),
        OneZero(alleTage_->isChecked()),
        QString::number(pages_->currentIndex()),
        QString::fromStdString(zeitVon_->Text()),
        QString::fromStdString(zeitBis_->Text()),
        QString::fromStdString(vorher_->Text()),
        QString::fromStdString(nachher_->Text()),
        text_->text(),
    };
}

// Needs at least 19 entries, as f[18] is read unchecked; the load button passes only what
// SplitParameterSet accepted.
void TGeneratorForm::SetParameterFields(const QStringList& f) {
    // Settings edited by hand may hold anything: the masks keep only what fits
    // them, and an index outside its list leaves the list as it is.
    auto index = [](const QString& text, int count, int& out) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (ok && v >= 0 && v < count) {
            out = v;
            return true;
        }
        return false;
    };
    ab_->SetText(f[0].toStdString());
    bisDate_->SetText(f[1].toStdString());
    malCount_->SetText(f[2].toStdString());
    (f[3] == QStringLiteral("0") ? mal_ : bis_)->setChecked(true);
    // Qt emits no clicked signal for setChecked, so the handler is called directly to bring the
    // dependent fields into line.
    RadioButtonBisClick();
    // Shared by the three index reads; it is used only after a read has succeeded, so a leftover
    // value does no harm.
    int i = 0;
    if (index(f[4], xter_->count(), i)) {
        xter_->setCurrentIndex(i);
    }
    if (index(f[5], tag_->count(), i)) {
        tag_->setCurrentIndex(i);
    }
    monthDay_->SetText(f[6].toStdString());
    MaskEditTagChange();
    // ParseMonthStep gives 0 for text that is no usable step, and the field is then emptied
    // instead of showing it.
    alleMonate_->setEditText(ParseMonthStep(f[7]) > 0 ? f[7].trimmed() : QString());
    const bool dayRule = f[8] != QStringLiteral("0");
    const bool monthEnd = f[9] != QStringLiteral("0");
    // If a line has both flags set, the day rule wins; any text but "0" counts as set.
    if (dayRule) {
        RadioButtonTagClick();
    } else if (monthEnd) {
        RadioButtonMonatClick();
    } else {
        tagRule_->setChecked(false);
        monatRule_->setChecked(false);
        monthDay_->setEnabled(false);
    }
    alleTageCount_->SetText(f[10].toStdString());
    alleWochenCount_->SetText(f[11].toStdString());
    (f[12] == QStringLiteral("0") ? alleWochen_ : alleTage_)->setChecked(true);
    RadioButtonAlleTageClick();
    if (index(f[13], pages_->count(), i)) {
        pages_->setCurrentIndex(i);
    }
    zeitVon_->SetText(f[14].toStdString());
    zeitBis_->SetText(f[15].toStdString());
    vorher_->SetText(f[16].toStdString());
    nachher_->SetText(f[17].toStdString());
    text_->setText(f[18]);
    CheckBoxCryptClick();
}

QString TGeneratorForm::MerkmalName() const {
    return merkmale_->currentText().trimmed();
}

void TGeneratorForm::LoadMerkmalNames() {
    // Clearing the box also drops the text in its edit field, and refilling it may select the
    // first name. What the user had typed is therefore kept here and put back last.
    const QString text = merkmale_->currentText();
    merkmale_->clear();
    merkmale_->addItems(Settings().ReadSection(kSection));
    merkmale_->setEditText(text);
}

void TGeneratorForm::BitBtnSaveMerkmaleClick() {
    const QString name = MerkmalName();
    if (name.isEmpty()) {
        Dialogs::Message(QStringLiteral("Achtung"), QStringLiteral("Ein Merkmal-Name sollte schon vorhanden sein!"),
                         DialogIcon::Error, {{QStringLiteral("Abbruch"), mrAbort}}, mrAbort);
        merkmale_->setFocus();
        return;
    }
    if (!ParameterSetNameAllowed(name)) { // the field refuses these; a name set otherwise still may not pass
        merkmale_->setFocus();
        return;
    }
    Settings().WriteString(kSection, name, JoinParameterSet(ParameterFields()));
    LoadMerkmalNames();
}

// A missing, empty or too short line ends the load without a message. The window's fields are
// touched only after the split has succeeded, so a failed load leaves them as they were.
void TGeneratorForm::BitBtnLoadMerkmaleClick() {
    const QString name = MerkmalName();
    if (name.isEmpty() || !ParameterSetNameAllowed(name)) {
        return;
    }
    const QString value = Settings().ReadString(kSection, name, QString());
    QStringList fields;
    if (value.isEmpty() || !SplitParameterSet(value, fields)) {
        return;
    }
    SetParameterFields(fields);
}

void TGeneratorForm::BitBtnDeleteMerkmaleClick() {
    const QString name = MerkmalName();
    // MatchFixedString compares the whole text but ignores case.
    if (name.isEmpty() || merkmale_->findText(name, Qt::MatchFixedString) < 0) {
        return; // only a name of the list is deleted
    }
    Settings().DeleteKey(kSection, name);
    // Emptied before the reload, because LoadMerkmalNames restores whatever text it finds and
    // would put the deleted name back into the field.
    merkmale_->setEditText(QString());
    LoadMerkmalNames();
}

} // namespace mirvalo
