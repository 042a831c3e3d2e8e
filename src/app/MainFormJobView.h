#pragma once

#include "backup/UploadJobView.h"

#include "app/TMainFormControls.h"

#include <functional>

// The main window as the upload job sees it: the job panel with its
// progress bar and texts, the headline, and the tray icon's balloons and
// animation. Reloading the log is the window's own work, handed in.
class MainFormJobView final : public UploadJobView
{
public:
    MainFormJobView(TMainFormControls &controls, std::function<void()> reloadUploadLog);

    void showJobPanel() override;
    void stepProgress() override;
    void fillProgress() override;
    void setInfo(const QString &text) override;
    void setDescription(const QString &text) override;
    void balloon(const QString &text) override;
    void breathe() override;
    void pause(int milliseconds) override;
    void setBusy(bool busy) override;
    void reloadUploadLog() override;
    void setHeadline(const std::optional<QString> &title, const QString &message) override;
    void endJob() override;
    void log(const QString &line) override;

private:
    TMainFormControls &m_controls;
    std::function<void()> m_reloadUploadLog;
};
