#pragma once

#include "settings/ProgramState.h"

#include "backup/UploadJob.h"
#include "backup/UploadJobView.h"
#include "backup/UploadState.h"

#include <QDate>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>

class AppMessageBox;
class Clock;
class ProgramControl;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;
class TConnectionModule;
class TrayIcon;
class UploadLogModel;
class PropertyStore;

// The main window: the status of the backups, the upload log, the tray
// icon and the three timers. Closing it only hides it; the tray menu's
// exit ends the program. Split by concern: layout here, the status display
// (TMainForm_status.cpp), the service sign-in (TMainForm_service.cpp), the
// tray, hiding and exit (TMainForm_tray.cpp), the settings and timers
// (TMainForm_settings.cpp), the upload job's starters and view
// (TMainForm_job.cpp), the update check (TMainForm_update.cpp).
class TMainForm : public QWidget, public UploadState, private UploadJobView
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

    // Controls, named as on the original form.
    QWidget *sCoolBar1;
    QToolButton *tsbtnBackUp;
    QToolButton *tsbtnSetUp;
    QToolButton *tsbtnClose;
    QToolButton *tsbtnHide;
    QLabel *img1;
    QFrame *sPanelMain;
    QLabel *sLabelBackupTitle;
    QLabel *sLabelBackupMsg;
    QLabel *sLabelAutoTime;
    QLabel *sLabel2;
    QLabel *sLabelToDayCount;
    QLabel *lblClientName;
    QLabel *sLabelClientName;
    QLabel *sLabelPath;
    QFrame *sPanelBottom;
    QPushButton *bbtnJoinService;
    QFrame *sPanelBackUp;
    QLabel *img2;
    QLabel *sLabel1;
    QLabel *lblInfo;
    QProgressBar *sProgressBar1;
    QLabel *lblDescription;
    QTableView *DBGridEh1;
    // Over the empty log: why it is empty.
    QLabel *lblLogHint;
    QStatusBar *sStatusBar1;
    // How often the daily upload looks whether its time has come.
    static constexpr std::chrono::minutes AutoUploadCheckInterval{5};
    // How often a window without the service tries to sign in again.
    static constexpr std::chrono::minutes RejoinInterval{30};
    // How long the window stays on screen after it first appears, before
    // it goes to the notification area.
    static constexpr std::chrono::seconds HideDelay{10};

    // The daily upload's timer; the spelling is the original design's.
    QTimer tmrAutoBuckUp;
    QTimer tmrJoinService;
    QTimer tmrHide;
    TrayIcon *TrayIcon1;
    QMenu *pm1;
    UploadLogModel *cdsLog;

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

    // The job's view: the job panel and the tray (TMainForm_job.cpp).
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
    void CloseServiceConnection();

    Seams m_seams;
    bool m_checkingForUpdate = false;
    bool m_hideArmed = false;
    std::unique_ptr<PropertyStore> cxPropertiesStore1;
};
