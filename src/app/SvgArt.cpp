/*
 * Renders an SVG into a pixmap of the requested size, and makes an icon from six square
 * renderings.
 */
#include "app/SvgArt.h"

#include <QPainter>
#include <QSvgRenderer>

namespace SvgArt {

QPixmap pixmap(const QString &resource, const QSize &size)
{
    QSvgRenderer renderer(resource);
    QPixmap picture(size);
    // A new QPixmap has undefined pixels, so it is cleared before drawing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return picture;
}

QIcon icon(const QString &resource)
{
    QIcon icon;
    for (const int side : {16, 22, 32, 40, 48, 64})
        icon.addPixmap(pixmap(resource, QSize(side, side)));
    return icon;
}

} // namespace SvgArt
