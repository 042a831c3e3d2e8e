#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures are SVG files in its resources, drawn at the size
// a control needs.
namespace SvgArt {

QPixmap pixmap(const QString &resource, const QSize &size);
QIcon icon(const QString &resource);

} // namespace SvgArt
