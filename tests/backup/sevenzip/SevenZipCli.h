#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The real 7-Zip command line (/usr/bin/7zz) as the judge of the archives
// the binding writes. It runs in UTC with a UTF-8 locale, so times and
// names read the same on every machine.
class SevenZipCli
{
public:
    using Entry = QMap<QString, QString>;

    // "7zz t": true when the archive tests OK; oOutput gets what 7zz said.
    static bool Test(const QString &aArchive, QString &oOutput);
    // "7zz l -slt": the "Key = Value" lines of each entry.
    static QList<Entry> List(const QString &aArchive);
    // "7zz e -so": the entries' content, one after the other.
    static QByteArray Extract(const QString &aArchive);

private:
    static int Run(const QStringList &aArguments, QByteArray &oOutput, QByteArray &oErrors);
};
