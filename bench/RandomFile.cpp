/*
 * Writes blocks of 1 MiB, each filled anew from the global generator, and cuts the last to fit:
 * 2.5 MiB takes two whole blocks and half of a third.
 */
#include "RandomFile.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

void writeRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    for (qint64 written = 0; written < size; written += block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
}
