#include "app/update/UpdateInformation.h"

#include "common/Exception.h"
#include "platform/IniDocument.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString Section = u"Update"_s;

QString required(const IniDocument &anIni, const QString &aKey)
{
    const QString value = anIni.value(Section, aKey).value_or(QString()).trimmed();
    if (value.isEmpty())
        throw Exception(u"The update information names no "_s + aKey);
    return value;
}

QList<quint64> versionParts(const QString &aVersion)
{
    QList<quint64> parts;
    // split keeps empty parts and toULongLong rejects them, so "3..1" and an empty text both
    // throw.
    for (const QString &part : aVersion.trimmed().split(u'.')) {
        bool ok = false;
        parts.append(part.toULongLong(&ok));
        if (!ok)
            throw Exception(u"Not a version number: "_s + aVersion);
    }
    return parts;
}

} // namespace

UpdateInformation UpdateInformation::parse(const QByteArray &aText, const QUrl &anInformationUrl)
{
    const IniDocument ini(QString::fromUtf8(aText));
    UpdateInformation information;
    information.Version = required(ini, u"Version"_s);
    versionParts(information.Version);

    information.File = anInformationUrl.resolved(QUrl(required(ini, u"File"_s)));
    if (!information.File.isValid())
        throw Exception(u"The update information names no valid File"_s);

    const QString size = required(ini, u"Size"_s);
    bool ok = false;
    information.Size = size.toLongLong(&ok);
    // Digits alone, but more than a qint64 holds, are a size too.
    if ((ok && information.Size > MaxProgramSize)
        || (!ok && QRegularExpression(u"^\\+?[0-9]+$"_s).match(size).hasMatch()))
        throw UpdateSizeRefused(size);
    if (!ok || information.Size <= 0)
        throw Exception(u"The update information names no valid Size"_s);

    const QString sha256 = required(ini, u"Sha256"_s);
    if (!QRegularExpression(u"^[0-9A-Fa-f]{64}$"_s).match(sha256).hasMatch())
        throw Exception(u"The update information names no valid Sha256"_s);
    information.Sha256 = QByteArray::fromHex(sha256.toLatin1());

    information.Notes = ini.value(Section, u"Notes"_s).value_or(QString()).trimmed();
    return information;
}

static_assert(UpdateInformation::MaxProgramSize == 1024 * 1024 * 1024, "the text below names the limit in GiB");

UpdateSizeRefused::UpdateSizeRefused(const QString &aSize)
    : Exception(u"升级信息中新版本的程序大小为 "_s + aSize + u" 字节，超过了允许的上限 "_s
                + QString::number(UpdateInformation::MaxProgramSize) + u" 字节（1 GiB），程序没有升级。"_s)
{
}

int compareVersions(const QString &aLeft, const QString &aRight)
{
    QList<quint64> left = versionParts(aLeft);
    QList<quint64> right = versionParts(aRight);
    const qsizetype length = std::max(left.size(), right.size());
    while (left.size() < length)
        left.append(0);
    while (right.size() < length)
        right.append(0);
    const auto order = std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(), right.end());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
