#pragma once
// The rows of the contact table, made when the view asks for them: a list of ten
// thousand contacts fills the table at once, and only visible cells are ever
// converted for display.
#include "store/KontakteRec.h"

#include <QAbstractTableModel>
#include <vector>

namespace mirvalo {

class ContactTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ContactTableModel(QObject* parent = nullptr);

    // Shows contacts (which the model does not own; it must outlive the rows).
    void Reset(const TKontakteRecList* contacts);
    // The list grew by one at its end, or one row changed.
    void RowAppended();
    void RowChanged(int row);
    // The "V" column: one flag per row; rows beyond the vector read as not linked.
    void SetLinked(std::vector<char> linked);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TKontakteRecList* contacts_ = nullptr;
    std::vector<char> linked_;
};

} // namespace mirvalo
