#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The vendor's update information file, an INI text:
//
//   [Update]
//   Version=3.0.0.19          ; dotted numbers, compared part by part
//   File=zlkw                 ; the new program, relative to this file's URL
//   Size=1234567              ; bytes
//   Sha256=<64 hex digits>
//   Notes=what changed        ; optional, shown when asking
struct UpdateInformation
{
    QString Version;
    QUrl File;
    qint64 Size = 0;
    QByteArray Sha256;
    QString Notes;

    // Throws Exception naming the first key that is missing or malformed,
    // UpdateSizeRefused for a Size beyond MaxProgramSize.
    static UpdateInformation parse(const QByteArray &aText, const QUrl &anInformationUrl);

    // The file is a few lines; anything much larger is not one.
    static constexpr qint64 MaxFileBytes = 64 * 1024;
    // Far above any build of the program; a Size beyond it is refused,
    // since the download is bounded by it.
    static constexpr qint64 MaxProgramSize = 1024 * 1024 * 1024;
};

// An update information file whose Size is beyond MaxProgramSize: a file
// of the vendor's, but not one this client takes. Its message, for the
// user, names the size and the limit.
class UpdateSizeRefused final : public Exception
{
public:
    explicit UpdateSizeRefused(const QString &aSize);
};

// Negative, zero or positive as version aLeft is older than, the same as or
// newer than aRight; missing parts count as 0, so 3.1 equals 3.1.0.0.
// Throws Exception when a part is not a number.
int compareVersions(const QString &aLeft, const QString &aRight);
