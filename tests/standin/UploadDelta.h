#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The Delta a client sends to UpdateFile, built as midas writes the change
// log of the upload table (data-packet.md §7): WIDTH as UInt16, strings as
// GBK bytes, an empty string as one NUL, an empty blob as NULL.
struct UploadDelta
{
    UploadDelta(const QString &user, const QString &name, const QByteArray &bytes)
        : userName(user)
        , file(bytes)
        , fileName(name)
    {
    }

    QString userName;
    QString clientPath = QStringLiteral("D:\\db\\DATA.FDB");
    // Megabytes scaled by 10 000.
    std::int64_t fileSize = 0;
    QByteArray file;
    QString fileName;
    QString type = QStringLiteral("手动上传");
    QString ip = QStringLiteral("192.168.1.5");
    QString remark;

    QByteArray packet() const;
};
