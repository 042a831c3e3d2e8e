#include "app/TMainForm.h"

#include "common/Exception.h"
#include "platform/Clock.h"

#include "service/TConnectionModule.h"

#include "backup/WorkFolder.h"

#include "app/LogCellDelegate.h"
#include "app/PropertyStore.h"
#include "app/SvgArt.h"
#include "app/TrayIcon.h"
#include "app/UploadLogModel.h"
#include "app/ZLKWApplication.h"

#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString Navy = u"#1F3A5F"_s;

QLabel *label(QWidget *parent, const QString &text, int left, int top, int pixelSize = 13, bool bold = false)
{
    auto *created = new QLabel(text, parent);
    QFont font = created->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    created->setFont(font);
    created->move(left, top);
    created->adjustSize();
    return created;
}

QToolButton *toolButton(QWidget *parent, const QString &caption, const QString &icon, int left)
{
    auto *button = new QToolButton(parent);
    button->setText(caption);
    button->setIcon(SvgArt::icon(icon));
    button->setIconSize(QSize(40, 40));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setGeometry(left, 0, 108, 80);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

} // namespace

TMainForm::TMainForm(Seams seams)
    : QWidget(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_seams(std::move(seams))
    , cxPropertiesStore1(std::make_unique<PropertyStore>(m_seams.state.AppPath, u"ZLKWMainForm"_s))
{
    CreateControls();
    CreateTray();
    ConnectHandlers();
    // The store restores the last customer name before the window is filled.
    const QString clientName = cxPropertiesStore1->read(u"sLabelClientName"_s, u"Caption"_s);
    if (!clientName.isEmpty())
        sLabelClientName->setText(clientName);
    // An error while the window is filled is reported, and the window opens.
    try {
        FormCreate();
    } catch (const Exception &error) {
        ZLKWApplication::handleError(error);
    }
}

TMainForm::~TMainForm()
{
    cxPropertiesStore1->write(u"sLabelClientName"_s, u"Caption"_s, sLabelClientName->text());
}

void TMainForm::CreateControls()
{
    setWindowTitle(u"琥珀岗哨--数据保险柜"_s);
    setWindowIcon(SvgArt::icon(u":/icons/tray-idle-1.svg"_s));
    setFixedSize(663, 457);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QFont formFont(QStringList{u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Zen Hei"_s});
    formFont.setPixelSize(13);
    setFont(formFont);
    setObjectName(u"TMainForm"_s);
    setStyleSheet(u"#TMainForm { background: #F5F8FC; }"
                  u"#sCoolBar1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #DCE6F2);"
                  u" border-bottom: 1px solid #B8C8DC; }"
                  u"#sCoolBar1 QToolButton { color: #1F3A5F; border: none; border-radius: 4px; }"
                  u"#sCoolBar1 QToolButton:hover { background: rgba(59, 110, 168, 40); }"
                  u"#sCoolBar1 QToolButton:pressed { background: rgba(59, 110, 168, 80); }"
                  u"#sCoolBar1 QToolButton:disabled { color: #9AA8B8; }"
                  u"#sPanelMain { background: #FFFFFF; border: 1px solid #C9D6E6; }"
                  u"#sPanelBottom { background: #C9D6E6; }"
                  u"QTableView { background: #FFFFFF; border: none; selection-background-color: #DCE9F8;"
                  u" selection-color: #1F3A5F; }"
                  u"QHeaderView::section { background: rgb(100, 148, 200); color: white; font-weight: bold;"
                  u" border: none; border-right: 1px solid #8FB0D6; padding: 3px; }"
                  u"QStatusBar { background: #E8EEF6; color: #4A5B70; }"
                  u"QStatusBar::item { border: none; }"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateToolBar());
    layout->addWidget(CreateMainPanel());
    layout->addWidget(CreateJobPanel());
    layout->addWidget(CreateGrid(), 1);

    sStatusBar1 = new QStatusBar(this);
    sStatusBar1->setSizeGripEnabled(false);
    auto *vendor = new QLabel(u"  琥珀岗哨--数据保险柜 · 每日守护您的门店数据"_s, sStatusBar1);
    vendor->setFixedWidth(430);
    auto *contact = new QLabel(u"技术支持：翎舟软件服务中心"_s, sStatusBar1);
    contact->setFixedWidth(205);
    sStatusBar1->addWidget(vendor);
    sStatusBar1->addWidget(contact);
    layout->addWidget(sStatusBar1);
}

QWidget *TMainForm::CreateToolBar()
{
    sCoolBar1 = new QWidget(this);
    sCoolBar1->setObjectName(u"sCoolBar1"_s);
    sCoolBar1->setAttribute(Qt::WA_StyledBackground);
    sCoolBar1->setFixedHeight(80);
    tsbtnBackUp = toolButton(sCoolBar1, u"上传(&U)"_s, u":/icons/upload.svg"_s, 0);
    tsbtnSetUp = toolButton(sCoolBar1, u"设置(&S)"_s, u":/icons/settings.svg"_s, 108);
    tsbtnClose = toolButton(sCoolBar1, u"关闭(&C)"_s, u":/icons/close.svg"_s, 216);
    tsbtnHide = toolButton(sCoolBar1, u"隐藏(&H)"_s, u":/icons/hide.svg"_s, 324);
    img1 = new QLabel(sCoolBar1);
    img1->setGeometry(432, 0, 231, 80);
    img1->setPixmap(SvgArt::pixmap(u":/icons/banner.svg"_s, img1->size()));
    return sCoolBar1;
}

QFrame *TMainForm::CreateMainPanel()
{
    sPanelMain = new QFrame(this);
    sPanelMain->setObjectName(u"sPanelMain"_s);
    sPanelMain->setFrameShape(QFrame::Panel);
    sPanelMain->setFrameShadow(QFrame::Raised);
    sPanelMain->setFixedHeight(108);
    sLabelBackupTitle = label(sPanelMain, QString(), 18, 8, 21, true);
    sLabelBackupTitle->setStyleSheet(u"color: "_s + Navy);
    sLabelBackupMsg = label(sPanelMain, QString(), 20, 40);
    sLabelBackupMsg->setStyleSheet(u"color: #8A5A12"_s);
    sLabelAutoTime = label(sPanelMain, u"自动备份时间："_s, 20, 64);
    sLabel2 = label(sPanelMain, u"今日上传："_s, 240, 64);
    sLabelToDayCount = label(sPanelMain, u"0"_s, 306, 64, 13, true);
    lblClientName = label(sPanelMain, u"客户名称："_s, 426, 64);
    sLabelClientName = label(sPanelMain, u"未知用户"_s, 492, 64, 13, true);
    sLabelPath = label(sPanelMain, u"备份文件："_s, 20, 86);
    sLabelPath->setStyleSheet(u"color: #4A5B70"_s);
    for (QLabel *line : {sLabelBackupTitle, sLabelBackupMsg, sLabelPath})
        line->setFixedWidth(620);
    sLabelAutoTime->setFixedWidth(210);
    sLabelToDayCount->setFixedWidth(110);
    sLabelClientName->setFixedWidth(160);
    sPanelBottom = new QFrame(sPanelMain);
    sPanelBottom->setObjectName(u"sPanelBottom"_s);
    sPanelBottom->setGeometry(10, 82, 643, 1);
    bbtnJoinService = new QPushButton(u"重新连接"_s, sPanelMain);
    bbtnJoinService->setGeometry(553, 12, 92, 30);
    bbtnJoinService->hide();
    return sPanelMain;
}

QFrame *TMainForm::CreateJobPanel()
{
    sPanelBackUp = new QFrame(this);
    sPanelBackUp->setFixedHeight(101);
    img2 = new QLabel(sPanelBackUp);
    img2->setGeometry(0, 0, 663, 101);
    img2->setPixmap(SvgArt::pixmap(u":/icons/job-background.svg"_s, img2->size()));
    sLabel1 = label(sPanelBackUp, u"上传数据的时候请不要关闭电脑"_s, 18, 6, 16);
    sLabel1->setStyleSheet(u"color: #B5472F"_s);
    lblInfo = label(sPanelBackUp, u"请操作!!"_s, 18, 28, 21, true);
    lblInfo->setStyleSheet(u"color: "_s + Navy);
    lblInfo->setFixedWidth(620);
    sProgressBar1 = new QProgressBar(sPanelBackUp);
    sProgressBar1->setGeometry(18, 56, 627, 25);
    sProgressBar1->setTextVisible(false);
    lblDescription = label(sPanelBackUp, u"开始备份"_s, 18, 83);
    lblDescription->setFixedWidth(620);
    sPanelBackUp->hide();
    return sPanelBackUp;
}

QTableView *TMainForm::CreateGrid()
{
    cdsLog = new UploadLogModel(this);
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setModel(cdsLog);
    DBGridEh1->setItemDelegate(new LogCellDelegate(DBGridEh1));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setShowGrid(false);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->verticalHeader()->setDefaultSectionSize(22);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGridEh1->horizontalHeader()->setHighlightSections(false);
    DBGridEh1->setAlternatingRowColors(false);
    // The columns fill the window's width; the vertical scroll bar of a long
    // log takes a little of the last one rather than adding a horizontal one.
    DBGridEh1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto &columns = UploadLogModel::columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        DBGridEh1->setColumnWidth(static_cast<int>(i), columns[i].width);
    lblLogHint = new QLabel(DBGridEh1->viewport());
    lblLogHint->setAlignment(Qt::AlignCenter);
    lblLogHint->setStyleSheet(u"color: #8A9BB0"_s);
    (new QVBoxLayout(DBGridEh1->viewport()))->addWidget(lblLogHint);
    return DBGridEh1;
}

void TMainForm::ConnectHandlers()
{
    connect(tsbtnSetUp, &QToolButton::clicked, this, &TMainForm::tsbtnSetUpClick);
    connect(tsbtnClose, &QToolButton::clicked, this, &TMainForm::tsbtnCloseClick);
    connect(tsbtnHide, &QToolButton::clicked, this, &TMainForm::tsbtnHideClick);
    connect(bbtnJoinService, &QPushButton::clicked, this, &TMainForm::bbtnJoinServiceClick);
    connect(tsbtnBackUp, &QToolButton::clicked, this, &TMainForm::bbtnBackUpClick);
    connect(&tmrHide, &QTimer::timeout, this, &TMainForm::tmrHideTimer);
    connect(&tmrJoinService, &QTimer::timeout, this, &TMainForm::tmrJoinServiceTimer);
    connect(&tmrAutoBuckUp, &QTimer::timeout, this, &TMainForm::tmrAutoBuckUpTimer);
    tmrAutoBuckUp.start(AutoUploadCheckInterval);
    tmrJoinService.setInterval(RejoinInterval);
    tmrHide.setInterval(HideDelay);
}

void TMainForm::FormCreate()
{
    const QString oldProgram = m_seams.state.AppPath + u"琥珀岗哨.exe"_s;
    if (QFile::exists(oldProgram))
        QFile::setPermissions(oldProgram, QFile::permissions(oldProgram) | QFile::WriteOwner);
    FindFirebird();
    BackDir = m_seams.state.AppPath + u"BackUp/"_s;
    WorkFolder::create(BackDir);
    Job().ReleaseRecordedLock();
    // The start's connection is closed whatever happens while filling in.
    try {
        LoadSettings();
        LoadUploadLog();
        ShowUploadStatus();
    } catch (...) {
        CloseServiceConnection();
        throw;
    }
    CloseServiceConnection();
}
