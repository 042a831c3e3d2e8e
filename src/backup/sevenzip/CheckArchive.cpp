/*
 * Judges the archive's listing first and decodes only when that passes, so an empty or mismatched
 * archive is refused without the cost of decompression.
 */
#include "backup/sevenzip/CheckArchive.h"

#include "common/Exception.h"

#include "backup/sevenzip/T7zInArchive.h"

using namespace Qt::StringLiterals;

void CheckArchive(const QString &aLibraryFile, const QString &aArchive, const QString &aEntryName,
                  std::uint64_t aExpectedSize,
                  const std::function<bool(std::uint64_t aDone, std::uint64_t aTotal)> &aProgress)
{
    T7zInArchive archive(aLibraryFile, SevenZip::Format7zClassId);
    archive.OpenFile(aArchive);
    const std::uint32_t items = archive.NumberOfItems();
    // Tested apart from the count below, so that an archive packed from a missing source gets its
    // own message.
    if (items == 0)
        throw Exception(u"压缩文件中没有数据文件"_s);
    if (items != 1 || archive.ItemPath(0) != aEntryName)
        throw Exception(u"压缩文件中的内容与要上传的文件 %1 不符"_s.arg(aEntryName));
    const std::uint64_t decoded = archive.ExtractItem(0, {}, aProgress);
    if (decoded != aExpectedSize)
        throw Exception(u"解压后的大小 %1 字节与原文件的 %2 字节不符"_s.arg(decoded).arg(aExpectedSize));
}
