#include "app/main/treecard_draw.h"

void TTreeCardDraw::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Position nodes are the children of the line's root; one without a block has no data.
    const bool positionNode = index.parent().isValid() && !index.parent().parent().isValid();
    if (!positionNode || index.data(Qt::UserRole).isValid()) return;
    option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::Dark));
}
