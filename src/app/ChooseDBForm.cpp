/*
 * Lets the user pick or type a database directory and hands back a button code together with the
 * path. The constructor builds and connects the controls and then calls FormShow, which fills the
 * list from the settings file, so the form is complete before exec(). The OK and cancel handlers
 * set path_ first and end the dialog through done(); Execute turns that outcome into a Result. The
 * default button starts as "Abbrechen" and moves to "OK" once the text changes.
 */
#include "app/ChooseDBForm.h"
#include "ui/Accessible.h"

#include "app/DbLocations.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "ui/Dialogs.h"
#include "ui/Placement.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvalo {

TChooseDBForm::TChooseDBForm(const std::string& currentPath, QWidget* parent)
    : QDialog(parent), currentPath_(currentPath) {
    setObjectName(QStringLiteral("ChooseDBForm"));
    setWindowTitle(QStringLiteral("DB-Lokation auswählen"));
    setModal(true);

    comboBox_ = new QComboBox(this);
    comboBox_->setObjectName(QStringLiteral("ComboBox1"));
    comboBox_->setEditable(true);
    comboBox_->setMinimumWidth(420);
    // The list drops down as the user types, but nothing is completed for him.
    comboBox_->setCompleter(nullptr);
    // NoInsert keeps Enter from adding the typed text to the list; entries come from FormShow
    // alone.
    comboBox_->setInsertPolicy(QComboBox::NoInsert);
    folderButton_ = new QToolButton(this);
    folderButton_->setObjectName(QStringLiteral("SpeedButtonFolder"));
    folderButton_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    folderButton_->setToolTip(QStringLiteral("DB-Pfad auswählen"));
    NameControl(folderButton_, folderButton_->toolTip());
    NameControl(comboBox_, QStringLiteral("DB-Verzeichnis"));
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("BitBtnOK"));
    cancelButton_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancelButton_->setObjectName(QStringLiteral("BitBtnCancel"));
    // Otherwise focus alone would make OK the default button before the text has changed.
    okButton_->setAutoDefault(false);
    cancelButton_->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(comboBox_, 1);
    row->addWidget(folderButton_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable

    connect(comboBox_, &QComboBox::editTextChanged, this, [this] { ComboBoxChange(); });
    connect(folderButton_, &QToolButton::clicked, this, [this] { SpeedButtonFolderClick(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
    FormShow();
}

void TChooseDBForm::FormShow() {
    locations_ = ReadDbLocations(TIniFile(QString::fromStdString(SettingsFileName())));
    // The change signal is already connected here: unblocked, filling the list would run
    // ComboBoxChange and make OK the default before the user has done anything.
    const QSignalBlocker block(comboBox_);
    comboBox_->clear();
    comboBox_->addItems(locations_);
    // Set last, because adding items to an empty combo box selects the first one and puts its text
    // in the edit field.
    comboBox_->setEditText(QString::fromStdString(currentPath_));
}

void TChooseDBForm::ComboBoxChange() {
    cancelButton_->setDefault(false);
    okButton_->setDefault(true);
}

void TChooseDBForm::SpeedButtonFolderClick() {
    QString folder = QString::fromStdString(currentPath_);
    if (Dialogs::SelectDirectory(QStringLiteral("DB-Pfad auswählen:"), folder) && !folder.isEmpty()) {
        // Goes through the edit field, so a new text also fires ComboBoxChange and makes OK the
        // default.
        comboBox_->setEditText(QString::fromStdString(IncludeTrailingSeparator(folder.toStdString())));
    }
}

void TChooseDBForm::BitBtnOKClick() {
    // An empty field gives an empty path and still ends with mrOk, so a caller has to look at the
    // path too.
    const QString path = ResolveDbPath(comboBox_->currentText());
    path_ = path.toStdString();
    // A folder name with a line break cannot go into the settings file; it is
    // used, but not remembered.
    if (!path.isEmpty() && TIniFile::Writable(QStringLiteral("DB_locations"), QStringLiteral("loc1"), path)) {
        // The return value is not needed: for a known directory the same entries are written
        // again, numbered from loc1.
        RememberDbLocation(locations_, path);
        TIniFile ini(QString::fromStdString(SettingsFileName()));
        WriteDbLocations(ini, locations_);
    }
    done(mrOk);
}

void TChooseDBForm::BitBtnCancelClick() {
    path_.clear();
    done(mrCancel);
}

TChooseDBForm::Result TChooseDBForm::Execute() {
    adjustSize();
    CentreOnScreen(this);
    const int rc = exec();
    if (rc != mrOk) {
        path_.clear(); // Escape or the close button: as "Abbrechen"
        return {mrCancel, {}};
    }
    return {mrOk, path_};
}

TChooseDBForm::Result TChooseDBForm::Choose(const std::string& currentPath, QWidget* parent) {
    TChooseDBForm form(currentPath, parent);
    return form.Execute();
}

} // namespace mirvalo
