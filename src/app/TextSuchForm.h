#pragma once
// "Suche nach Text / Memo": the search term and whether memos are searched too.
// Made once and reused, so term and box keep their values between searches.
#include <QDialog>
#include <string>

class QCheckBox;

namespace mirvalo {

class TRecordEdit;

class TTextSuchForm : public QDialog {
    Q_OBJECT
public:
    explicit TTextSuchForm(QWidget* owner);

    // Shows the dialog with the previous term selected; term in Windows-1252.
    int Execute(std::string& term, bool& inMemos);
    // The values as the dialog holds them, for callers that drive it themselves.
    std::string Term() const;
    bool InMemos() const;
    void Prepare();

private:
    TRecordEdit* edit_;
    QCheckBox* memos_;
};

} // namespace mirvalo
