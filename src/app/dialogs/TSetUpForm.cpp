#include "app/dialogs/TSetUpForm.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"
#include "platform/AutoStartEntry.h"
#include "platform/ProgramControl.h"

#include "settings/TAppInfo.h"

#include "app/ZLKWApplication.h"
#include "app/dialogs/TimeEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Display, saving and loading share this format: the editor's text is stored as it stands and
// parsed back with it, as in 06:30:00.
const QString TimeFormat = u"HH:mm:ss"_s;

// A negative width means the widget's natural size: place(label, 8, 15) first fits the label to
// its text, then puts it at 8, 15 with that size.
template<typename Widget>
Widget *place(Widget *widget, int left, int top, int width = -1, int height = -1)
{
    if (width < 0)
        widget->adjustSize();
    widget->setGeometry(left, top, width < 0 ? widget->width() : width, height < 0 ? widget->height() : height);
    return widget;
}

} // namespace

TSetUpForm::TSetUpForm(AppMessageBox &messages, ProgramControl &program, const QString &programFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_messages(messages)
    , m_program(program)
    , QivAppInfo1(programFile)
    , m_programFile(programFile)
{
    CreateControls();
    // An error while loading (a stored password that is no cipher text) is
    // reported, and the dialog opens with what was loaded until then.
    try {
        FormCreate();
    } catch (const Exception &error) {
        ZLKWApplication::handleError(error);
    }
}

void TSetUpForm::CreateControls()
{
    setWindowTitle(u"系统设置"_s);
    setFixedSize(293, 213);
    QFont dialogFont;
    dialogFont.setFamilies({u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Zen Hei"_s});
    dialogFont.setPixelSize(13);
    setFont(dialogFont);

    lbl2 = place(new QLabel(u"数据上传时间："_s, this), 8, 15);
    cxTimeEditTime = place(new TimeEdit(QTime(0, 0), this), 94, 12, 179, 21);
    cxTimeEditTime->setDisplayFormat(TimeFormat);
    lbl3 = place(new QLabel(u"登陆设置"_s, this), 9, 43);
    lbl5 = place(new QLabel(u"用户名："_s, this), 39, 63);
    edtUserName = place(new QLineEdit(this), 94, 60, 179, 21);
    lbl6 = place(new QLabel(u"密  码："_s, this), 39, 94);
    edtPassword = place(new QLineEdit(this), 94, 91, 179, 21);
    edtPassword->setEchoMode(QLineEdit::Password);
    lbl7 = place(new QLabel(u"系统运行及安全配置"_s, this), 8, 121);
    chkAutoStart = place(new QCheckBox(u"启动时自动运行"_s, this), 11, 147, 123, 17);
    chkAutoStart->setStatusTip(u"系统启动的时候自动运行备份系统"_s);
    chkCheck = place(new QCheckBox(u"备份前检测数据库"_s, this), 149, 147, 129, 17);
    chkCheck->setStatusTip(u"上传前检测数据是否损坏！自动检测并修复损坏的数据库"_s);
    bbtnSave = place(new QPushButton(u"保存设置(&S)"_s, this), 34, 173, 91, 25);
    bbtnExit = place(new QPushButton(u"关闭(&C)"_s, this), 174, 173, 75, 25);

    const QList<QWidget *> tabOrder{cxTimeEditTime, edtUserName, edtPassword, chkAutoStart,
                                    chkCheck,       bbtnSave,    bbtnExit};
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    // Enter moves the focus here; a dialog's default button would take it.
    for (QPushButton *button : {bbtnSave, bbtnExit})
        button->setAutoDefault(false);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    connect(chkAutoStart, &QCheckBox::toggled, this, &TSetUpForm::chkAutoStartClick);
    connect(bbtnSave, &QPushButton::clicked, this, &TSetUpForm::bbtnSaveClick);
    connect(bbtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetUpForm::FormCreate()
{
    const TAppInfo appInfo(m_programFile);
    const QString gbakTime = appInfo.GbakTime();
    if (!gbakTime.isEmpty()) {
        const QTime time = QTime::fromString(gbakTime, TimeFormat);
        if (time.isValid())
            cxTimeEditTime->setTime(time);
    }
    const QString loginName = appInfo.LoginName();
    if (!loginName.isEmpty()) {
        edtUserName->setText(loginName);
        // With the login name shop, a decrypted abc12shop has 9 characters, of which 9 - 4 = 5 are
        // kept: abc12. The clamp at 0 is for a text shorter than the name, since left() with a
        // negative count returns the whole string.
        const QString plain = systm1.PowerDecry(appInfo.LogoinPassword(), appInfo.CipherKey());
        // The stored text is the password followed by the login name.
        edtPassword->setText(plain.left(std::max<qsizetype>(0, plain.size() - loginName.size())));
    }
    chkAutoStart->setChecked(appInfo.IsAutoStart());
    chkCheck->setChecked(appInfo.IsCheckDB());
    IsChanger = false;
    OLDUserName = loginName;
    OLDPassword = edtPassword->text();
}

// Changes the autostart entry at the tick itself, without waiting for Save, which writes just the
// setting.
void TSetUpForm::chkAutoStartClick(bool checked)
{
    SetAutoRun(QivAppInfo1.AppName(), QivAppInfo1.AppPath() + QivAppInfo1.AppName(), checked);
}

void TSetUpForm::SetAutoRun(const QString &programName, const QString &programPath, bool enabled)
{
    AutoStartEntry::set(programName, programPath, enabled);
}

void TSetUpForm::bbtnSaveClick()
{
    if (edtUserName->text().isEmpty() || edtPassword->text().isEmpty()) {
        m_messages.information(u"用户名密码必须输入"_s);
        (edtUserName->text().isEmpty() ? edtUserName : edtPassword)->setFocus();
        return;
    }
    // The flag stays set after a failed save: values written before the error no longer differ,
    // yet a second attempt must still get through.
    if (FindChange())
        IsChanger = true;
    if (!IsChanger) {
        m_messages.information(u"数据没有改变！不需要保存"_s);
        return;
    }
    try {
        SaveSettings();
    } catch (const Exception &error) {
        m_messages.information(u"检测文件zlkw.ini是否是只读的！"_s + error.message());
        return;
    }
    // Accepting lets the first start go on to the sign-in, which reads the settings afresh, so no
    // restart is needed.
    if (FIsFristLoad) {
        accept();
        return;
    }
    m_messages.information(u"配置成功 重新启动生效"_s);
    m_program.restart();
    reject();
}

// Compared in this order; reading stops at the first difference.
bool TSetUpForm::FindChange() const
{
    const TAppInfo appInfo(m_programFile);
    return appInfo.GbakTime() != cxTimeEditTime->enteredText() || appInfo.IsAutoStart() != chkAutoStart->isChecked()
        || appInfo.IsCheckDB() != chkCheck->isChecked() || appInfo.LoginName() != edtUserName->text()
        || appInfo.LogoinPassword() != PasswordCipherText();
}

void TSetUpForm::SaveSettings()
{
    const TAppInfo appInfo(m_programFile);
    appInfo.setGbakTime(cxTimeEditTime->enteredText());
    appInfo.setIsAutoStart(chkAutoStart->isChecked());
    appInfo.setIsCheckDB(chkCheck->isChecked());
    appInfo.setLoginName(edtUserName->text());
    appInfo.setLogoinPassword(PasswordCipherText());
}

// Password first, login name after it, because FormCreate cuts the name's length off the end. A
// new login name therefore needs new cipher text even when the password stays the same.
QString TSetUpForm::PasswordCipherText() const
{
    return systm1.PowerEncry(edtPassword->text() + edtUserName->text(), TAppInfo(m_programFile).CipherKey());
}

// The form sees keys before its controls: Enter moves the focus to the next
// tab stop, after a focused button has acted on it, and is passed on.
bool TSetUpForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the widget with the focus counts, so a key passed up through a parent widget does not
    // move the focus twice.
    if (event->type() != QEvent::KeyPress || watched != focusWidget())
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(watched))
            button->click();
        focusNextChild();
    }
    return QDialog::eventFilter(watched, event);
}

void TSetUpForm::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close this dialog.
    if (event->key() == Qt::Key_Escape) {
        // Returning without QDialog's handler is what keeps the dialog open, since that handler
        // rejects on Escape.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
