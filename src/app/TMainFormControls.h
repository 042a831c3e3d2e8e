#pragma once

#include <QTimer>

class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;
class QWidget;
class TrayIcon;
class UploadLogModel;

// The main window's controls and components under the names the original
// form gives them, kept in this one place: the window's code and the tests
// (through TMainForm::controls()) reach them by these names. The window
// owns the widgets.
struct TMainFormControls
{
    QWidget *sCoolBar1 = nullptr;
    QToolButton *tsbtnBackUp = nullptr;
    QToolButton *tsbtnSetUp = nullptr;
    QToolButton *tsbtnClose = nullptr;
    QToolButton *tsbtnHide = nullptr;
    QLabel *img1 = nullptr;
    QFrame *sPanelMain = nullptr;
    QLabel *sLabelBackupTitle = nullptr;
    QLabel *sLabelBackupMsg = nullptr;
    QLabel *sLabelAutoTime = nullptr;
    QLabel *sLabel2 = nullptr;
    QLabel *sLabelToDayCount = nullptr;
    QLabel *lblClientName = nullptr;
    QLabel *sLabelClientName = nullptr;
    QLabel *sLabelPath = nullptr;
    QFrame *sPanelBottom = nullptr;
    QPushButton *bbtnJoinService = nullptr;
    QFrame *sPanelBackUp = nullptr;
    QLabel *img2 = nullptr;
    QLabel *sLabel1 = nullptr;
    QLabel *lblInfo = nullptr;
    QProgressBar *sProgressBar1 = nullptr;
    QLabel *lblDescription = nullptr;
    QTableView *DBGridEh1 = nullptr;
    // Over the empty log: why it is empty.
    QLabel *lblLogHint = nullptr;
    QStatusBar *sStatusBar1 = nullptr;
    // The daily upload's timer; the spelling is the original design's.
    QTimer tmrAutoBuckUp;
    QTimer tmrJoinService;
    QTimer tmrHide;
    TrayIcon *TrayIcon1 = nullptr;
    QMenu *pm1 = nullptr;
    UploadLogModel *cdsLog = nullptr;
};
