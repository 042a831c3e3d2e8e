#pragma once

#include "ProgramState.h"

#include <QDate>
#include <QStringList>
#include <QTimer>
#include <QWidget>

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
// (TMainForm_settings.cpp).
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

    // Window state shared by the status display and the upload job.
    QString LastSendDate;
    QString FGbakTime;
    bool IsCheckDataBase = false;
    QString FBackUpDBPath;
    QStringList objectNames;
    QString FDBRarPath;
    QString BackDir;
    QString LoginName;
    int AutoCount = 0;
    int HandCount = 0;
    QDate CurService;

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
    QStatusBar *sStatusBar1;
    QTimer tmrAutoBuckUp;
    QTimer tmrJoinService;
    QTimer tmrHide;
    TrayIcon *TrayIcon1;
    QMenu *pm1;
    UploadLogModel *cdsLog;

    void LoadSettings();
    void LoadUploadLog();
    void ShowUploadStatus();
    QDateTime GetServerTime();
    bool JoinService();
    bool IsAutoUploadPending() const;

    // Event handlers; public so that a test can be the user or the timer.
    void tsbtnSetUpClick();
    void tsbtnHideClick();
    void tsbtnCloseClick();
    void bbtnJoinServiceClick();
    void tmrHideTimer();
    void tmrJoinServiceTimer();
    void tmrAutoBuckUpTimer();

protected:
    void closeEvent(QCloseEvent *event) override;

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
    void CloseServiceConnection();

    Seams m_seams;
    std::unique_ptr<PropertyStore> cxPropertiesStore1;
};
