/*
 * Prints an upload job's messages as console lines, with a prefix that tells descriptions,
 * balloons and log lines apart. Each line is flushed as it is written, so it shows while the job
 * is still running. After an upload, reloadUploadLog() queries the service and updates the shared
 * UploadState.
 */
#include "tool/ConsoleJobView.h"

#include "common/Exception.h"

#include "service/MemTable.h"
#include "service/TConnectionModule.h"
#include "service/TLogRuleClient.h"

#include "backup/DateTimeText.h"
#include "backup/UploadState.h"

#include <QThread>

using namespace Qt::StringLiterals;

ConsoleJobView::ConsoleJobView(QTextStream &out, QTextStream &err, UploadState &state, TConnectionModule &connection)
    : m_out(out)
    , m_err(err)
    , m_state(state)
    , m_connection(connection)
{
}

void ConsoleJobView::setInfo(const QString &text)
{
    m_out << text << Qt::endl;
}

// Progress of the packing comes several times a second; only the fixed
// texts are worth a line.
void ConsoleJobView::setDescription(const QString &text)
{
    if (!text.isEmpty() && !text.startsWith(u"正在压缩："_s))
        m_out << "  " << text << Qt::endl;
}

void ConsoleJobView::balloon(const QString &text)
{
    m_out << "* " << text << Qt::endl;
}

void ConsoleJobView::log(const QString &line)
{
    m_out << "- " << line << Qt::endl;
}

void ConsoleJobView::pause(int milliseconds)
{
    // Blocks the calling thread for the whole pause.
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void ConsoleJobView::reloadUploadLog()
{
    try {
        TLogRuleClient log(m_connection.ServiceConnection());
        // A missing reply is replaced by an empty packet.
        const MemTable rows = MemTable::fromPacket(log.GetVByUserName(m_state.LoginName).value_or(QByteArray()));
        log.GetTodayUploadTimes(m_state.LoginName, m_state.AutoCount, m_state.HandCount);
        // The date comes from the first row; a log without rows gives an empty text.
        m_state.LastSendDate = rows.rowCount() > 0 ? DateTimeText::dateTime(rows.dateTime(0, u"F_DATE"_s)) : QString();
    } catch (const Exception &error) {
        m_err << "warning: the upload is stored, but its log could not be reloaded: " << error.message() << Qt::endl;
        // Clearing the date keeps one from before this upload from passing as the latest.
        m_state.LastSendDate.clear();
    }
}

void ConsoleJobView::setHeadline(const std::optional<QString> &title, const QString &message)
{
    // An absent title prints nothing, while one that is present but empty still prints a blank
    // line.
    if (title)
        m_out << *title << Qt::endl;
    if (!message.isEmpty())
        m_out << message << Qt::endl;
}
