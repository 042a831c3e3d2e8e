/*
 * Walks the path backwards, so "D:\shop.v2.FDB" gives "FDB", "v2", "shop".
 */
#include "backup/SplitFileName.h"

QStringList SplitFileName(const QString &path)
{
    QStringList parts;
    QString part;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'.') {
            parts.append(part);
            part.clear();
        } else if (c == u'\\' || c == u'/') {
            break;
        } else {
            part.prepend(c);
        }
    }
    // Nothing is left over after a leading dot: ".FDB" gives "FDB" alone.
    if (!part.isEmpty())
        parts.append(part);
    return parts;
}
