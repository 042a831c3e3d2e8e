/*
 * Finds a download in two stages: plainName() judges the decoded text alone, then get() judges
 * what the file system makes of it. The response takes over the opened file, whose content is read
 * only when it is sent.
 */
#include "http/DownloadDirectory.h"

#include "stores/ArchiveStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <utility>

using namespace Qt::StringLiterals;

DownloadDirectory::DownloadDirectory(QString root)
    : m_root(std::move(root))
{
}

QString DownloadDirectory::plainName(const QByteArray &encodedName)
{
    // Decoded first, so that "%2e%2e%2f" is judged as the "../" it means.
    const QByteArray bytes = QByteArray::fromPercentEncoding(encodedName);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8.decode(bytes);
    // Malformed UTF-8 decodes to replacement characters, which would name something other than
    // what was asked for.
    if (utf8.hasError() || !ArchiveStore::isPlainFileName(name) || name.contains(u".."_s))
        return {};
    return name;
}

HttpResponse DownloadDirectory::get(const QByteArray &encodedName) const
{
    const QString name = plainName(encodedName);
    if (name.isEmpty())
        return HttpResponse::error(404);
    // Both sides are compared in canonical form because m_root may itself lie behind a link.
    const QFileInfo info(QDir(m_root).filePath(name));
    // A link placed in the folder must still not lead out of it.
    if (!info.isFile() || QFileInfo(info.canonicalFilePath()).path() != QDir(m_root).canonicalPath())
        return HttpResponse::error(404);
    // Opens the resolved path that was just compared, not the name that led to it.
    auto file = std::make_unique<QFile>(info.canonicalFilePath());
    if (!file->open(QIODevice::ReadOnly))
        return HttpResponse::error(404);
    HttpResponse response;
    response.contentType = "application/octet-stream";
    response.file = std::move(file);
    return response;
}
