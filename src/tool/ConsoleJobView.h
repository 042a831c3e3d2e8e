#pragma once

#include "backup/UploadJobView.h"

#include <QTextStream>

class TConnectionModule;
struct UploadState;

// The upload job on a console: its steps and notices as lines of text;
// the log is reloaded from the service as the window would.
// The upload is stored before the log is reloaded: a failed reload is a
// warning on the error stream, not a failed upload.
class ConsoleJobView final : public UploadJobView
{
public:
    ConsoleJobView(QTextStream &out, QTextStream &err, UploadState &state, TConnectionModule &connection);

    void showJobPanel() override { }
    void stepProgress() override { }
    void fillProgress() override { }
    void setInfo(const QString &text) override;
    void setDescription(const QString &text) override;
    void balloon(const QString &text) override;
    void breathe() override { }
    void pause(int milliseconds) override;
    void setBusy(bool busy) override { Q_UNUSED(busy) }
    void reloadUploadLog() override;
    void setHeadline(const std::optional<QString> &title, const QString &message) override;
    void endJob() override { }
    void log(const QString &line) override;

private:
    QTextStream &m_out;
    QTextStream &m_err;
    UploadState &m_state;
    TConnectionModule &m_connection;
};
