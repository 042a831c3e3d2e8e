/*
 * Builds the fixed-size main window, fills it when the program starts and carries the customer
 * name over to the next run. The constructor works in a set order: the widgets first, then the
 * tray and the signal connections, and last FormCreate, which writes into those widgets. The
 * window and the upload job share the widgets through m_controls, which m_jobView holds by
 * reference. FormCreate loads settings, log and status over a service connection that it closes
 * again on success and on failure. An Exception from it is reported by the constructor, so the
 * window still opens, only less completely filled.
 */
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

// The style sheet in CreateControls spells the same colour out literally, so a change has to be
// made in both places.
const QString Navy = u"#1F3A5F"_s;

// Places a label by pixel coordinates and sizes it to the text it has now. A text set later does
// not widen it, so callers whose text changes give it a fixed width afterwards. The parent owns
// the label.
QLabel *label(QWidget *parent, const QString &text, int left, int top, int pixelSize = 13, bool bold = false)
{
    auto *created = new QLabel(text, parent);
    // Starts from the font inherited from the window, so the family list set in CreateControls is
    // kept and only size and weight differ.
    QFont font = created->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    created->setFont(font);
    created->move(left, top);
    created->adjustSize();
    return created;
}

// Each button is 108 wide and as high as the bar. The callers pass 0, 108, 216 and 324 as left
// edges, so the buttons touch and the last ends at 432, where the banner begins.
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

// The path for the property store comes from m_seams, as the parameter has been moved from.
// m_jobView receives m_controls while its widget pointers are still to be filled by
// CreateControls, so it must not be used before that call.
TMainForm::TMainForm(Seams seams)
    : QWidget(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_seams(std::move(seams))
    , m_jobView(m_controls, [this] { LoadUploadLog(); })
    , cxPropertiesStore1(std::make_unique<PropertyStore>(m_seams.state.AppPath, u"ZLKWMainForm"_s))
{
    // Has to come first: ConnectHandlers passes the button pointers made here to connect.
    CreateControls();
    CreateTray();
    ConnectHandlers();
    // The store restores the last customer name before the window is filled.
    const QString clientName = cxPropertiesStore1->read(u"sLabelClientName"_s, u"Caption"_s);
    // With nothing stored, the label keeps the 未知用户 that CreateMainPanel gave it.
    if (!clientName.isEmpty())
        m_controls.sLabelClientName->setText(clientName);
    // An error while the window is filled is reported, and the window opens.
    try {
        FormCreate();
    } catch (const Exception &error) {
        // Only Exception and its subclasses stop here; another type would leave the constructor
        // and the window would not come into being.
        ZLKWApplication::handleError(error);
    }
}

TMainForm::~TMainForm()
{
    // The label is still alive here, because child widgets are deleted later, in the QWidget
    // destructor. Whatever it shows is stored, the placeholder included.
    cxPropertiesStore1->write(u"sLabelClientName"_s, u"Caption"_s, m_controls.sLabelClientName->text());
}

void TMainForm::CreateControls()
{
    setWindowTitle(u"琥珀岗哨--数据保险柜"_s);
    setWindowIcon(SvgArt::icon(u":/icons/tray-idle-1.svg"_s));
    // Must precede the centring below, which uses rect(). On an available area of 1920 x 1040 at
    // the origin, the centres are (959, 519) and (331, 228), so the window moves to (628, 291).
    setFixedSize(663, 457);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Set before the child widgets are created, so that label and toolButton copy it. The size is
    // in pixels because the controls sit at fixed pixel positions.
    QFont formFont;
    formFont.setFamilies({u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Zen Hei"_s});
    formFont.setPixelSize(13);
    setFont(formFont);
    // The # selectors below match object names, not class names; renaming an object here or in the
    // Create methods silently drops its style.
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

    // The parts are stacked from top to bottom in the order added. The grid alone has a stretch
    // factor and takes the height left over: showing the job panel shrinks it by 101 pixels, and
    // hiding the panel gives them back.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateToolBar());
    layout->addWidget(CreateMainPanel());
    layout->addWidget(CreateJobPanel());
    layout->addWidget(CreateGrid(), 1);

    m_controls.sStatusBar1 = new QStatusBar(this);
    m_controls.sStatusBar1->setSizeGripEnabled(false);
    auto *vendor = new QLabel(u"  琥珀岗哨--数据保险柜 · 每日守护您的门店数据"_s, m_controls.sStatusBar1);
    vendor->setFixedWidth(430);
    auto *contact = new QLabel(u"技术支持：翎舟软件服务中心"_s, m_controls.sStatusBar1);
    contact->setFixedWidth(205);
    m_controls.sStatusBar1->addWidget(vendor);
    m_controls.sStatusBar1->addWidget(contact);
    layout->addWidget(m_controls.sStatusBar1);
}

QWidget *TMainForm::CreateToolBar()
{
    m_controls.sCoolBar1 = new QWidget(this);
    m_controls.sCoolBar1->setObjectName(u"sCoolBar1"_s);
    m_controls.sCoolBar1->setAttribute(Qt::WA_StyledBackground);
    m_controls.sCoolBar1->setFixedHeight(80);
    m_controls.tsbtnBackUp = toolButton(m_controls.sCoolBar1, u"上传(&U)"_s, u":/icons/upload.svg"_s, 0);
    m_controls.tsbtnSetUp = toolButton(m_controls.sCoolBar1, u"设置(&S)"_s, u":/icons/settings.svg"_s, 108);
    m_controls.tsbtnClose = toolButton(m_controls.sCoolBar1, u"关闭(&C)"_s, u":/icons/close.svg"_s, 216);
    m_controls.tsbtnHide = toolButton(m_controls.sCoolBar1, u"隐藏(&H)"_s, u":/icons/hide.svg"_s, 324);
    m_controls.img1 = new QLabel(m_controls.sCoolBar1);
    m_controls.img1->setGeometry(432, 0, 231, 80);
    m_controls.img1->setPixmap(SvgArt::pixmap(u":/icons/banner.svg"_s, m_controls.img1->size()));
    return m_controls.sCoolBar1;
}

QFrame *TMainForm::CreateMainPanel()
{
    m_controls.sPanelMain = new QFrame(this);
    m_controls.sPanelMain->setObjectName(u"sPanelMain"_s);
    m_controls.sPanelMain->setFrameShape(QFrame::Panel);
    m_controls.sPanelMain->setFrameShadow(QFrame::Raised);
    m_controls.sPanelMain->setFixedHeight(108);
    m_controls.sLabelBackupTitle = label(m_controls.sPanelMain, QString(), 18, 8, 21, true);
    m_controls.sLabelBackupTitle->setStyleSheet(u"color: "_s + Navy);
    m_controls.sLabelBackupMsg = label(m_controls.sPanelMain, QString(), 20, 40);
    m_controls.sLabelBackupMsg->setStyleSheet(u"color: #8A5A12"_s);
    m_controls.sLabelAutoTime = label(m_controls.sPanelMain, u"自动备份时间："_s, 20, 64);
    m_controls.sLabel2 = label(m_controls.sPanelMain, u"今日上传："_s, 240, 64);
    m_controls.sLabelToDayCount = label(m_controls.sPanelMain, u"0"_s, 306, 64, 13, true);
    m_controls.lblClientName = label(m_controls.sPanelMain, u"客户名称："_s, 426, 64);
    m_controls.sLabelClientName = label(m_controls.sPanelMain, u"未知用户"_s, 492, 64, 13, true);
    m_controls.sLabelPath = label(m_controls.sPanelMain, u"备份文件："_s, 20, 86);
    m_controls.sLabelPath->setStyleSheet(u"color: #4A5B70"_s);
    // These labels were created with an empty or short text and need room for what is set later.
    // The widths below also keep the columns apart: 20 + 210 ends before 240, 306 + 110 before
    // 426, and 492 + 160 = 652 within the window's 663.
    for (QLabel *line : {m_controls.sLabelBackupTitle, m_controls.sLabelBackupMsg, m_controls.sLabelPath})
        line->setFixedWidth(620);
    m_controls.sLabelAutoTime->setFixedWidth(210);
    m_controls.sLabelToDayCount->setFixedWidth(110);
    m_controls.sLabelClientName->setFixedWidth(160);
    m_controls.sPanelBottom = new QFrame(m_controls.sPanelMain);
    m_controls.sPanelBottom->setObjectName(u"sPanelBottom"_s);
    m_controls.sPanelBottom->setGeometry(10, 82, 643, 1);
    // Overlaps the right end of the title label, which reaches to 638. Being created later, the
    // button lies on top and receives the clicks.
    m_controls.bbtnJoinService = new QPushButton(u"重新连接"_s, m_controls.sPanelMain);
    m_controls.bbtnJoinService->setGeometry(553, 12, 92, 30);
    m_controls.bbtnJoinService->hide();
    return m_controls.sPanelMain;
}

QFrame *TMainForm::CreateJobPanel()
{
    m_controls.sPanelBackUp = new QFrame(this);
    m_controls.sPanelBackUp->setFixedHeight(101);
    // Created before the panel's other children, so that they are drawn over the picture.
    m_controls.img2 = new QLabel(m_controls.sPanelBackUp);
    m_controls.img2->setGeometry(0, 0, 663, 101);
    m_controls.img2->setPixmap(SvgArt::pixmap(u":/icons/job-background.svg"_s, m_controls.img2->size()));
    m_controls.sLabel1 = label(m_controls.sPanelBackUp, u"上传数据的时候请不要关闭电脑"_s, 18, 6, 16);
    m_controls.sLabel1->setStyleSheet(u"color: #B5472F"_s);
    m_controls.lblInfo = label(m_controls.sPanelBackUp, u"请操作!!"_s, 18, 28, 21, true);
    m_controls.lblInfo->setStyleSheet(u"color: "_s + Navy);
    m_controls.lblInfo->setFixedWidth(620);
    m_controls.sProgressBar1 = new QProgressBar(m_controls.sPanelBackUp);
    m_controls.sProgressBar1->setGeometry(18, 56, 627, 25);
    m_controls.sProgressBar1->setTextVisible(false);
    m_controls.lblDescription = label(m_controls.sPanelBackUp, u"开始备份"_s, 18, 83);
    m_controls.lblDescription->setFixedWidth(620);
    // A hidden widget takes no space in the window's layout, so the panel leaves no gap until it
    // is shown.
    m_controls.sPanelBackUp->hide();
    return m_controls.sPanelBackUp;
}

QTableView *TMainForm::CreateGrid()
{
    // The view takes ownership of neither its model nor its delegate; their parents, the window
    // and the grid, delete them.
    m_controls.cdsLog = new UploadLogModel(this);
    m_controls.DBGridEh1 = new QTableView(this);
    m_controls.DBGridEh1->setModel(m_controls.cdsLog);
    m_controls.DBGridEh1->setItemDelegate(new LogCellDelegate(m_controls.DBGridEh1));
    m_controls.DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_controls.DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_controls.DBGridEh1->setShowGrid(false);
    m_controls.DBGridEh1->verticalHeader()->hide();
    m_controls.DBGridEh1->verticalHeader()->setDefaultSectionSize(22);
    m_controls.DBGridEh1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_controls.DBGridEh1->horizontalHeader()->setHighlightSections(false);
    m_controls.DBGridEh1->setAlternatingRowColors(false);
    // The columns fill the window's width; the vertical scroll bar of a long
    // log takes a little of the last one rather than adding a horizontal one.
    m_controls.DBGridEh1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A header ignores a width for a column it does not have, so the model must already be set.
    // The index in this list is used as the model's column number.
    const auto &columns = UploadLogModel::columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        m_controls.DBGridEh1->setColumnWidth(static_cast<int>(i), columns[i].width);
    // Lies on the viewport, over the rows but below the header; the layout added to the viewport
    // keeps it filling that area when the grid changes height.
    m_controls.lblLogHint = new QLabel(m_controls.DBGridEh1->viewport());
    m_controls.lblLogHint->setAlignment(Qt::AlignCenter);
    m_controls.lblLogHint->setStyleSheet(u"color: #8A9BB0"_s);
    (new QVBoxLayout(m_controls.DBGridEh1->viewport()))->addWidget(m_controls.lblLogHint);
    return m_controls.DBGridEh1;
}

void TMainForm::ConnectHandlers()
{
    connect(m_controls.tsbtnSetUp, &QToolButton::clicked, this, &TMainForm::tsbtnSetUpClick);
    connect(m_controls.tsbtnClose, &QToolButton::clicked, this, &TMainForm::tsbtnCloseClick);
    connect(m_controls.tsbtnHide, &QToolButton::clicked, this, &TMainForm::tsbtnHideClick);
    connect(m_controls.bbtnJoinService, &QPushButton::clicked, this, &TMainForm::bbtnJoinServiceClick);
    connect(m_controls.tsbtnBackUp, &QToolButton::clicked, this, &TMainForm::bbtnBackUpClick);
    connect(&m_controls.tmrHide, &QTimer::timeout, this, &TMainForm::tmrHideTimer);
    connect(&m_controls.tmrJoinService, &QTimer::timeout, this, &TMainForm::tmrJoinServiceTimer);
    connect(&m_controls.tmrAutoBuckUp, &QTimer::timeout, this, &TMainForm::tmrAutoBuckUpTimer);
    // Only this timer starts here, and it keeps running even if FormCreate fails afterwards. The
    // other two merely get their intervals and stay stopped.
    m_controls.tmrAutoBuckUp.start(AutoUploadCheckInterval);
    m_controls.tmrJoinService.setInterval(RejoinInterval);
    m_controls.tmrHide.setInterval(HideDelay);
}

// The steps before the try block open the way for the rest: if one of them throws, settings, log
// and status are not loaded at all.
void TMainForm::FormCreate()
{
    const QString oldProgram = m_seams.state.AppPath + u"琥珀岗哨.exe"_s;
    // Adds the owner's write permission to those the file already has; on Windows this clears its
    // read-only attribute.
    if (QFile::exists(oldProgram))
        QFile::setPermissions(oldProgram, QFile::permissions(oldProgram) | QFile::WriteOwner);
    FindFirebird();
    // AppPath must end with a slash: "C:/Shop/" gives "C:/Shop/BackUp/", while "C:/Shop" would
    // give "C:/ShopBackUp/".
    m_state.BackDir = m_seams.state.AppPath + u"BackUp/"_s;
    WorkFolder::create(m_state.BackDir);
    Job().ReleaseRecordedLock();
    // The start's connection is closed whatever happens while filling in.
    try {
        LoadSettings();
        LoadUploadLog();
        ShowUploadStatus();
    } catch (...) {
        // Catches any type, so that the connection is closed whatever was thrown, and then passes
        // the same exception on to the constructor.
        CloseServiceConnection();
        throw;
    }
    // Stands outside the try block, so that an exception from the closing itself does not lead to
    // a second attempt in the handler.
    CloseServiceConnection();
}
