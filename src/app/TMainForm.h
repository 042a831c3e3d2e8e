#pragma once

#include "settings/ProgramState.h"

#include "backup/UploadJob.h"
#include "backup/UploadState.h"

#include "app/MainFormJobView.h"
#include "app/TMainFormControls.h"

#include <QDateTime>
#include <QWidget>

#include <chrono>

class AppMessageBox;
class Clock;
class ProgramControl;
class TConnectionModule;
class PropertyStore;

// The main window: the status of the backups, the upload log, the tray
// icon and the three timers. Closing it only hides it; the tray menu's
// exit ends the program. Split by concern: layout here, the status display
// (TMainForm_status.cpp), the service sign-in (TMainForm_service.cpp), the
// tray, hiding and exit (TMainForm_tray.cpp), the settings and timers
// (TMainForm_settings.cpp), the upload job's starters (TMainForm_job.cpp),
// the update check (TMainForm_update.cpp). It holds the job's state, hands
// the job its view (MainFormJobView) and keeps its controls under the
// original form's names in one place (TMainFormControls).
class TMainForm : public QWidget
{
    Q_OBJECT

public:
    struct Seams
    {
        AppMessageBox &messages;
        ProgramControl &program;
        Clock &clock;
        TConnectionModule &connection;
        ProgramState &state;
        QString programFile;
    };

    explicit TMainForm(Seams seams);
    ~TMainForm() override;

    // How often the daily upload looks whether its time has come.
    static constexpr std::chrono::minutes AutoUploadCheckInterval{5};
    // How often a window without the service tries to sign in again.
    static constexpr std::chrono::minutes RejoinInterval{30};
    // How long the window stays on screen after it first appears, before
    // it goes to the notification area.
    static constexpr std::chrono::seconds HideDelay{10};

    // The controls and components, under the original form's names.
    TMainFormControls &controls() { return m_controls; }
    // The settings taken in, today's counts and the job's files.
    UploadState &uploadState() { return m_state; }

    void LoadSettings();
    void LoadUploadLog();
    void ShowUploadStatus();
    void ShowLogHint();
    QDateTime GetServerTime();
    bool JoinService();
    bool IsAutoUploadPending() const;
    bool RunUpload(const QString &uploadType);

    // Event handlers; public so that a test can be the user or the timer.
    void bbtnBackUpClick();
    void tsbtnSetUpClick();
    void tsbtnHideClick();
    void tsbtnCloseClick();
    void bbtnJoinServiceClick();
    void tmrHideTimer();
    void tmrJoinServiceTimer();
    void tmrAutoBuckUpTimer();
    // The update check, each time the window becomes visible.
    void FormShow();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();
    QWidget *CreateToolBar();
    QFrame *CreateMainPanel();
    QFrame *CreateJobPanel();
    QTableView *CreateGrid();
    void CreateTray();
    void ConnectHandlers();
    void FormCreate();
    void RejoinService();
    void StartAutomaticUpload();
    void EndStart();
    // Out of sight: into the notification area, or, on a desktop without
    // one, down to the task bar, so that the window can always come back.
    void PutAway();
    void FindFirebird();
    UploadJob Job();

    void CloseServiceConnection();

    Seams m_seams;
    UploadState m_state;
    TMainFormControls m_controls;
    MainFormJobView m_jobView;
    bool m_checkingForUpdate = false;
    bool m_hideArmed = false;
    std::unique_ptr<PropertyStore> cxPropertiesStore1;
};
