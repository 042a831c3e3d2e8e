#pragma once

#include "common/TQivSystem.h"

#include "support/RefusingPort.h"

#include <QDir>
#include <QFile>
#include <QString>

// Beside a copy of the real client in `directory`: what it needs to open
// its window with nobody at the screen. The host system's settings name a
// database there; the client's name a Firebird folder, a download site
// that refuses at once (the update check then says nothing), and the
// backup service at serviceAddress with the account demo, password
// demo123, which the caller's service must have.
inline bool layOutRunnableHost(const QString &directory, const QString &serviceAddress)
{
    const auto write = [&directory](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(directory).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QByteArray password
        = TQivSystem().PowerEncry(QStringLiteral("demo123demo"), QStringLiteral("quilt")).toLatin1();
    return QDir(directory).mkpath(QStringLiteral("Firebird/bin")) && write(QStringLiteral("SHOP.FDB"), "firebird")
        && write(QStringLiteral("System.ini"), "[DataBase]\r\nType=0\r\nFile=SHOP.FDB\r\n")
        && write(QStringLiteral("zlkw.ini"),
                 "[Server]\nServer=" + serviceAddress.toLatin1() + "\n[Vendor]\nDownloadBase=http://127.0.0.1:"
                     + QByteArray::number(refusingPort()) + "\n[Firebird]\nInstance="
                     + QFile::encodeName(QDir(directory).filePath(QStringLiteral("Firebird")))
                     + "\n[LOGIN]\nLoginName=demo\nLogoinPassword=" + password + "\n");
}
