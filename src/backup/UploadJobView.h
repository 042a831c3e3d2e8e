#pragma once

#include <QString>

#include <optional>

// How an upload job shows its progress: the main window's job panel and
// tray icon, or the console of zlkw-tool.
class UploadJobView
{
public:
    virtual ~UploadJobView() = default;

    // The job panel replaces the status panel; the progress bar starts at 0.
    virtual void showJobPanel() = 0;
    virtual void stepProgress() = 0;
    virtual void fillProgress() = 0;
    virtual void setInfo(const QString &text) = 0;
    virtual void setDescription(const QString &text) = 0;
    virtual void balloon(const QString &text) = 0;
    // Lets pending window messages run once.
    virtual void breathe() = 0;
    // Waits, with window messages running.
    virtual void pause(int milliseconds) = 0;
    virtual void setBusy(bool busy) = 0;
    // Reloads the log and today's counts into the state after an upload.
    virtual void reloadUploadLog() = 0;
    // The headline after an upload; no title leaves the title as it is.
    virtual void setHeadline(const std::optional<QString> &title, const QString &message) = 0;
    // The job panel goes, the status panel comes back, the tray idles.
    virtual void endJob() = 0;
    // A line for the record of how the job went (how the snapshot was
    // taken), for support rather than for the owner's eyes.
    virtual void log(const QString &line) = 0;
};
