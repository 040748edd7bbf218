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
    // entries, updated and the password in force belong to the window and its
    // program and outlive the model's rows. The rows always follow the password in
    // force, so a row enciphered after the window opened reads as its text.
    ListTableModel(const TKalRecList& entries, const std::vector<char>& updated, const std::string& password, int kind,
                   QObject* parent);

    void ResetAll();
    void Appended(int count);
    void Changed(int row);
    void BeforeRemove(int row);
    void AfterRemove();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Only a readable one-off appointment of a single day can be dragged to another day.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const TKalRecList& entries_;
    const std::vector<char>& updated_;
    const std::string& password_;
    int kind_;
};

} // namespace mirvalo
