#pragma once

#include <QStyledItemDelegate>

// Draws the log's cells with a narrow text margin: the grid's columns are
// as narrow as the original's, whose cells kept only two pixels of margin,
// so that "手动上传" still fits its 55-pixel column.
class LogCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
