#pragma once
// The rows of a list window, made when the view asks for them, so a list of a
// hundred thousand appointments fills at once and only visible cells are
// converted for display.
#include "store/KalRec.h"

#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace mirvalo {

class ListTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // entries and updated belong to the window and outlive the model's rows.
    ListTableModel(const TKalRecList& entries, const std::vector<char>& updated, int kind, QObject* parent);

    void SetPassword(std::string password) { password_ = std::move(password); }
    void ResetAll();
    void Appended(int count);
    void Changed(int row);
    void BeforeRemove(int row);
    void AfterRemove();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TKalRecList& entries_;
    const std::vector<char>& updated_;
    int kind_;
    std::string password_;
};

} // namespace mirvalo
