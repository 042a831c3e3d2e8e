/*
 * Stores what a job reports in lists and counters and shows nothing. The panel, full progress,
 * busy state, log reload and end share one list, so their order relative to each other can be
 * checked; texts, pauses and log lines have lists of their own. Two optional callbacks let a test
 * act in the middle of a job.
 */
#pragma once

#include "backup/UploadJobView.h"

#include <QStringList>

#include <functional>

// Keeps what an upload job showed, in order, for a test to read.
class RecordingJobView final : public UploadJobView
{
public:
    void showJobPanel() override { events.append(QStringLiteral("panel")); }
    // Only counted, so steps leave no trace in the order of events.
    void stepProgress() override { ++steps; }
    void fillProgress() override { events.append(QStringLiteral("full")); }
    void setInfo(const QString &text) override
    {
        infos.append(text);
        // Called after the text is stored, so the callback already finds it in infos. The job
        // waits until the callback returns.
        if (onInfo)
            onInfo(text);
    }
    void setDescription(const QString &text) override
    {
        descriptions.append(text);
        if (onDescription)
            onDescription(text);
    }
    void balloon(const QString &text) override { balloons.append(text); }
    void breathe() override { ++breaths; }
    // Notes the length and returns at once, so a test does not spend the time.
    void pause(int milliseconds) override { pauses.append(milliseconds); }
    void setBusy(bool busy) override { events.append(busy ? QStringLiteral("busy") : QStringLiteral("idle")); }
    void reloadUploadLog() override { events.append(QStringLiteral("reload")); }
    void setHeadline(const std::optional<QString> &title, const QString &message) override
    {
        // Only the latest headline is kept. The title stays optional, so a missing title differs
        // from an empty one.
        headlineTitle = title;
        headlineMessage = message;
    }
    void endJob() override { events.append(QStringLiteral("end")); }
    void log(const QString &line) override { logLines.append(line); }

    // Sees each stage's text as the job shows it, to look at the job's files then.
    std::function<void(const QString &)> onInfo;
    std::function<void(const QString &)> onDescription;
    QStringList events;
    QStringList infos;
    QStringList descriptions;
    QStringList balloons;
    QStringList logLines;
    QList<int> pauses;
    int steps = 0;
    int breaths = 0;
    std::optional<QString> headlineTitle;
    QString headlineMessage;
};
