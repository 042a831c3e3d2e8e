/*
 * Restores a database from an uploaded archive and reports the outcome. toolsOf() collects the
 * paths, environment and deadlines the restore needs from the settings around the program file,
 * and run() hands them, together with a stop request, to ArchiveRestore. A missing piece is thrown
 * as Exception before the restore starts, so every such failure ends in the one handler of run().
 * The findings go to m_out; progress lines and the failure text go to m_err.
 */
#include "tool/RestoreCommand.h"

#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "common/StopRequest.h"
#include "platform/StopSignals.h"

#include "settings/TAppInfo.h"
#include "settings/TQivAppInfo.h"

#include "backup/ArchiveRestore.h"
#include "backup/FirebirdTools.h"
#include "backup/sevenzip/SevenZipAbi.h"

#include <QFileInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

ArchiveRestore::Tools toolsOf(const QString &programFile)
{
    const TAppInfo settings(programFile);
    AnsiCodePage::setName(settings.AnsiCodePageName().toLatin1());
    ArchiveRestore::Tools tools;
    // AppPath() is joined without a separator, so it must already end with one.
    tools.sevenZipLibrary = settings.AppPath() + QString::fromUtf16(SevenZip::LibraryFileName);
    if (!QFileInfo::exists(tools.sevenZipLibrary))
        throw Exception(u"找不到 7-Zip 库 "_s + tools.sevenZipLibrary);
    const std::optional<QString> firebird = FirebirdTools::instanceDirectory(settings.FirebirdInstance());
    if (!firebird)
        throw Exception(u"此计算机未安装Firebird"_s);
    tools.gbak = FirebirdTools::gbak(*firebird);
    tools.gfix = FirebirdTools::gfix(*firebird);
    // An empty text from missing() means the tool was found; otherwise that text becomes the
    // error, before the archive is touched.
    for (const QString &tool : {tools.gbak, tools.gfix}) {
        if (const QString missing = FirebirdTools::missing(tool); !missing.isEmpty())
            throw Exception(missing);
    }
    const TQivAppInfo hostSettings(programFile);
    tools.environment = FirebirdTools::withAccount(hostSettings.DBUserName(), hostSettings.DBPassword());
    tools.gbakDeadline = settings.RestoreDeadline();
    tools.gfixDeadline = settings.GfixDeadline();
    return tools;
}

} // namespace

RestoreCommand::RestoreCommand(QTextStream &out, QTextStream &err, QString programFile)
    : m_out(out)
    , m_err(err)
    , m_programFile(std::move(programFile))
{
}

int RestoreCommand::run(const QString &archive, const QString &folder, bool keepBackup)
{
    // Ctrl-C, a closed terminal or a shutdown ends gbak and removes what
    // the restore wrote, instead of leaving a half-written database.
    StopRequest stop;
    // Declared after stop and so destroyed before it. stop also outlives the restore, which keeps
    // only a plain pointer to it.
    const StopSignals stopSignals(stop);
    try {
        ArchiveRestore::Tools tools = toolsOf(m_programFile);
        tools.stop = &stop;
        ArchiveRestore restore(std::move(tools), [this](const QString &line) { m_err << line << Qt::endl; });
        const ArchiveRestore::Outcome outcome = restore.restore(archive, folder, keepBackup);
        m_out << u"压缩文件中的文件："_s << outcome.entry << u"（"_s << outcome.entryBytes << u" 字节，CRC 正确）"_s
              << Qt::endl;
        m_out << (outcome.wasBackup ? u"gbak 恢复成功："_s : u"数据库副本："_s) << outcome.database << Qt::endl;
        // No condition is needed: a failed restore leaves by exception before any of these result
        // lines.
        m_out << u"检验：gfix -v -full 未发现错误"_s << Qt::endl;
        if (!outcome.keptBackup.isEmpty())
            m_out << u"备份文件保留在："_s << outcome.keptBackup << Qt::endl;
        return 0;
    } catch (const Exception &error) {
        // Only Exception is handled here; other exceptions pass on to the caller.
        m_err << u"恢复失败："_s << error.message() << Qt::endl;
        return 1;
    }
}
