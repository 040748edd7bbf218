/*
 * Asks for a search text and whether memos are to be searched, and returns both with the outcome.
 * The edit field and the check box are the only state, so a later Execute starts from what the
 * last one left. Execute prepares the field, centres the dialog, blocks in exec and then reads the
 * controls.
 */
#include "app/TextSuchForm.h"
#include "ui/Accessible.h"

#include "ui/Dialogs.h"
#include "ui/Placement.h"
#include "ui/RecordEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvalo {

TTextSuchForm::TTextSuchForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TextSuchForm"));
    setWindowTitle(QStringLiteral("Suche nach Text / Memo"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* label = new QLabel(QStringLiteral("Suchbegriff eingeben: (leer: alles anzeigen)"), this);
    edit_ = new TRecordEdit(80, this);
    NameControl(edit_, QStringLiteral("Suchbegriff"), label);
    edit_->setObjectName(QStringLiteral("EditSuche"));
    memos_ = new QCheckBox(QStringLiteral("auch in Memos suchen (dauert länger)"), this);
    memos_->setObjectName(QStringLiteral("CheckBoxMemo"));
    auto* cancel = new QPushButton(QStringLiteral("Abbruch"), this);
    cancel->setObjectName(QStringLiteral("BitBtnAbbruch"));
    auto* search = new QPushButton(QStringLiteral("Suchen"), this);
    search->setObjectName(QStringLiteral("BitBtnSuchen"));
    // Makes Enter in the search field press this button.
    search->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(search);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(memos_);
    layout->addLayout(buttons);
    // Has to follow the layout calls, as sizeHint takes the height from the finished layout.
    resize(420, sizeHint().height());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TTextSuchForm::Prepare() {
    edit_->setFocus();
    edit_->selectAll();
}

std::string TTextSuchForm::Term() const {
    return edit_->RecordText();
}

bool TTextSuchForm::InMemos() const {
    return memos_->isChecked();
}

int TTextSuchForm::Execute(std::string& term, bool& inMemos) {
    Prepare();
    CentreOver(this, parentWidget(), 0);
    // Any ending other than the search button, Escape included, is reported as mrCancel.
    const int result = exec() == mrOk ? mrOk : mrCancel;
    // Both outputs are filled after a cancel too, so callers must look at the result before using
    // them.
    term = Term();
    inMemos = InMemos();
    return result;
}

} // namespace mirvalo
