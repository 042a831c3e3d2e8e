/*
 * Paints a log cell in two passes: the style draws the item without its text, then the text goes
 * on top with a two-pixel left margin, followed by a line down the cell's right edge.
 */
#include "app/LogCellDelegate.h"

#include <QApplication>
#include <QPainter>

void LogCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // Emptied so that the style does not draw the text a second time with its own margin.
    cell.text.clear();
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);

    painter->save();
    const bool selected = cell.state & QStyle::State_Selected;
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(cell.font);
    painter->drawText(cell.rect.adjusted(2, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    // Column lines only, no row lines.
    painter->setPen(QColor(0xD5, 0xDF, 0xEB));
    painter->drawLine(cell.rect.topRight(), cell.rect.bottomRight());
    painter->restore();
}
