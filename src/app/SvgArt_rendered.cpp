#include "app/SvgArt.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

// The pictures were drawn at build time at the sizes the program asks for
// (cmake/RenderedArt.cmake), as <name>-<width>x<height>.png beside where
// the SVG would be; another size is scaled from the largest icon.

namespace SvgArt {

namespace {

QString renderedName(const QString &resource, const QSize &size)
{
    QString base = resource;
    base.chop(4); // ".svg"
    return base + u"-%1x%2.png"_s.arg(size.width()).arg(size.height());
}

} // namespace

QPixmap pixmap(const QString &resource, const QSize &size)
{
    const QString exact = renderedName(resource, size);
    if (QFileInfo::exists(exact))
        return QPixmap(exact);
    return QPixmap(renderedName(resource, QSize(64, 64))).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon icon(const QString &resource)
{
    QIcon icon;
    for (const int side : {16, 22, 32, 40, 48, 64})
        icon.addPixmap(pixmap(resource, QSize(side, side)));
    return icon;
}

} // namespace SvgArt
