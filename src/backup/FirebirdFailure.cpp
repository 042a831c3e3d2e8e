#include "backup/FirebirdFailure.h"

#include "backup/FirebirdTools.h"

#include <QFileInfo>

#include <array>
#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Cause = FirebirdFailure::Cause;

// The messages of Firebird 2.5 to 5 (firebird.msg), as gfix, gbak and
// nbackup print them.
const std::array<std::pair<QLatin1StringView, Cause>, 19> Messages{{
    {"Summary of validation errors"_L1, Cause::DatabaseDamaged},
    {"is not a valid database"_L1, Cause::DatabaseDamaged},
    {"File size is less than expected"_L1, Cause::DatabaseDamaged},
    {"is of wrong type"_L1, Cause::DatabaseDamaged},
    {"database file appears corrupt"_L1, Cause::DatabaseDamaged},
    {"unsupported on-disk structure"_L1, Cause::DatabaseDamaged},
    {"page appears encrypted"_L1, Cause::DatabaseDamaged},
    {"consistency check"_L1, Cause::DatabaseDamaged},
    {"Your user name and password are not defined"_L1, Cause::LoginRefused},
    {"You must be either SYSDBA or owner"_L1, Cause::NoRights},
    {"Unable to complete network request"_L1, Cause::ServerUnreachable},
    {"Failed to establish a connection"_L1, Cause::ServerUnreachable},
    {"Error reading data from the connection"_L1, Cause::ServerUnreachable},
    {"Error writing data to the connection"_L1, Cause::ServerUnreachable},
    {"connection shutdown"_L1, Cause::ServerUnreachable},
    {"Connection lost to database"_L1, Cause::ServerUnreachable},
    // 2.5's client reaches a server on its own machine through the local
    // protocol alone and has no engine to open a file itself: with no
    // server running, every attachment ends so (src/remote/xnet.cpp,
    // connect_init; src/jrd/why.cpp keeps the error when no subsystem
    // serves). 3.0 and later open the file with their embedded engine.
    {"unavailable database"_L1, Cause::ServerUnreachable},
    // gbak on a full disk asks for the next volume ("Done with volume #1 …
    // Press return to reopen that file"), then gives up.
    {"Done with volume"_L1, Cause::DiskFull},
    {"No space left on device"_L1, Cause::DiskFull},
}};

// nbackup's report of a failed statement: "[", "PROBLEM ON "end backup".",
// the status lines, "SQLCODE:-nnn", "]". The status lines say why.
QString nbackupProblem(const QStringList &lines)
{
    QStringList status;
    bool inProblem = false;
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.startsWith(u"PROBLEM ON"_s))
            inProblem = true;
        else if (inProblem && (text.startsWith(u"SQLCODE"_s) || text == u"]"_s))
            break;
        else if (inProblem && !text.isEmpty())
            status << text;
    }
    return status.join(u' ');
}

// The line that says what went wrong: gbak's first error, nbackup's status
// text, else the last line the tool printed. nbackup 2.5 puts "Failure: "
// before each of its own errors (b_error::raise); 3.0 and later print them
// bare.
QString failureLine(const QString &output)
{
    const QStringList lines = output.split(u"\r\n"_s, Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype error = line.indexOf(u"ERROR:"_s);
        if (error >= 0)
            return line.mid(error + 6).trimmed();
    }
    const QString problem = nbackupProblem(lines);
    if (!problem.isEmpty())
        return problem;
    if (lines.isEmpty())
        return {};
    const QString last = lines.last().trimmed();
    const QString failurePrefix = u"Failure: "_s;
    return last.startsWith(failurePrefix) ? last.mid(failurePrefix.size()) : last;
}

// "45 秒", "10 分钟", "12 分 30 秒".
QString durationText(std::chrono::milliseconds duration)
{
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(duration).count();
    if (seconds < 60)
        return u"%1 秒"_s.arg(seconds);
    if (seconds % 60 == 0)
        return u"%1 分钟"_s.arg(seconds / 60);
    return u"%1 分 %2 秒"_s.arg(seconds / 60).arg(seconds % 60);
}

} // namespace

FirebirdFailure::Cause FirebirdFailure::of(const ToolOutcome &outcome)
{
    if (!outcome.started)
        return Cause::NotStarted;
    // What an ended tool printed is cut off, and says nothing of why.
    if (outcome.overdue)
        return Cause::Overdue;
    for (const auto &[text, cause] : Messages) {
        if (outcome.output.contains(text, Qt::CaseInsensitive))
            return cause;
    }
    return Cause::Other;
}

QString FirebirdFailure::reason(const ToolOutcome &outcome, const QString &tool)
{
    switch (of(outcome)) {
    case Cause::DatabaseDamaged:
        return u"数据库可能存在错误"_s;
    case Cause::LoginRefused:
        return u"数据帐户密码有误"_s;
    case Cause::NoRights:
        return u"数据帐户不是 SYSDBA 或数据库的所有者"_s;
    case Cause::ServerUnreachable:
        return u"无法连接 Firebird 服务"_s;
    case Cause::DiskFull:
        return u"磁盘空间不足"_s;
    case Cause::NotStarted: {
        const QString missing = FirebirdTools::missing(tool);
        if (!missing.isEmpty())
            return missing;
        return u"无法运行 "_s + QFileInfo(tool).fileName() + u"（"_s + outcome.output + u"）"_s;
    }
    case Cause::Overdue:
        return QFileInfo(tool).fileName() + u" 在 "_s + durationText(outcome.deadline) + u"内没有结束，已被终止"_s;
    case Cause::Other:
        break;
    }
    const QString line = failureLine(outcome.output);
    return QFileInfo(tool).fileName() + u" 出错"_s + (line.isEmpty() ? QString() : u"："_s + line.left(200));
}
