#pragma once
// How the line tree draws its nodes: an empty position in the shadowed-button text colour,
// so that the blocks of the line stand out; selected nodes keep the highlight colours.
#include <QStyledItemDelegate>

class TTreeCardDraw : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
