/*
 * Exercises the settings dialog from its layout to the zlkw.ini it leaves behind. A test prepares
 * the file, opens the form, which loads it while being constructed, then sets the controls or
 * types into them and presses a button. The outcome is read from the dialog result, the recorded
 * messages, the restart count and the file itself. The autostart entry stands apart from this
 * path: it follows its check box at once, whether or not the settings are saved.
 */
#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "platform/AutoStartEntry.h"

#include "settings/TAppInfo.h"

#include "app/ZLKWApplication.h"
#include "app/dialogs/TSetUpForm.h"
#include "app/dialogs/TimeEdit.h"

#include "support/FakeProgramControl.h"
#include "support/HostDirectory.h"
#include "support/Keyboard.h"
#include "support/RecordingMessageBox.h"
#include "support/StyleSheetSelectors.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

using Keyboard::press;
using Keyboard::type;

namespace {

class SetUpForm : public ::testing::Test
{
protected:
    // Loads zlkw.ini as it is now, so storeLogin has to come first. Without a file the form shows
    // its defaults.
    std::unique_ptr<TSetUpForm> open() { return std::make_unique<TSetUpForm>(messages, program, dir.programFile()); }

    // Focus and keyboard tests need an active window; before that no control reports the focus.
    void showActive(TSetUpForm &form)
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // The time and both ticks differ from the form's defaults, so a test can tell loaded values
    // from untouched ones. The cipher text is written as given, which lets a test store an
    // unusable one.
    void storeLogin(const QString &name, const QString &cipherText)
    {
        dir.writeAnsi(u"zlkw.ini"_s,
                      u"[GBAK]\nGbakTime=08:30:00\nIsAutoStart=1\nIsCheckDB=1\n"
                      u"[LOGIN]\nLoginName="_s
                          + name + u"\nLogoinPassword="_s + cipherText + u"\n"_s);
    }

    HostDirectory dir;
    RecordingMessageBox messages;
    FakeProgramControl program;
};

TEST_F(SetUpForm, IsLaidOutAsTheOriginal)
{
    const auto form = open();
    EXPECT_EQ(form->windowTitle(), u"系统设置"_s);
    // A fixed size in pixels, like the positions below; a layout change means changing these
    // numbers too.
    EXPECT_EQ(form->size(), QSize(293, 213));
    EXPECT_EQ(form->font().pixelSize(), 13);

    struct Control
    {
        QWidget *widget;
        QString text;
        QRect geometry;
    };
    const std::vector<Control> controls{
        {form->cxTimeEditTime, u"00:00:00"_s, {94, 12, 179, 21}},
        {form->edtUserName, QString(), {94, 60, 179, 21}},
        {form->edtPassword, QString(), {94, 91, 179, 21}},
        {form->chkAutoStart, u"启动时自动运行"_s, {11, 147, 123, 17}},
        {form->chkCheck, u"备份前检测数据库"_s, {149, 147, 129, 17}},
        {form->bbtnSave, u"保存设置(&S)"_s, {34, 173, 91, 25}},
        {form->bbtnExit, u"关闭(&C)"_s, {174, 173, 75, 25}},
    };
    for (const Control &c : controls)
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->metaObject()->className();
    EXPECT_EQ(form->chkAutoStart->text(), u"启动时自动运行"_s);
    EXPECT_EQ(form->chkCheck->text(), u"备份前检测数据库"_s);
    EXPECT_EQ(form->bbtnSave->text(), u"保存设置(&S)"_s);
    EXPECT_EQ(form->bbtnExit->text(), u"关闭(&C)"_s);
    EXPECT_EQ(form->cxTimeEditTime->text(), u"00:00:00"_s);
    EXPECT_EQ(form->edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(selectorsMatchingNoWidget(*form), QStringList());

    const std::vector<std::pair<QLabel *, QString>> labels{{form->lbl2, u"数据上传时间："_s},
                                                           {form->lbl3, u"登陆设置"_s},
                                                           {form->lbl5, u"用户名："_s},
                                                           {form->lbl6, u"密  码："_s},
                                                           {form->lbl7, u"系统运行及安全配置"_s}};
    // Matched to the labels by index, so a label added above needs its position here at the same
    // place.
    const std::vector<QPoint> labelPositions{{8, 15}, {9, 43}, {39, 63}, {39, 94}, {8, 121}};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].first->text(), labels[i].second);
        EXPECT_EQ(labels[i].first->pos(), labelPositions[i]);
    }

    // The hints belong in the status tip; the tool tips are expected to stay empty.
    EXPECT_EQ(form->chkAutoStart->statusTip(), u"系统启动的时候自动运行备份系统"_s);
    EXPECT_EQ(form->chkCheck->statusTip(), u"上传前检测数据是否损坏！自动检测并修复损坏的数据库"_s);
    EXPECT_TRUE(form->chkAutoStart->toolTip().isEmpty());
    EXPECT_TRUE(form->chkCheck->toolTip().isEmpty());

    const std::vector<QWidget *> tabOrder{form->cxTimeEditTime, form->edtUserName, form->edtPassword,
                                          form->chkAutoStart,   form->chkCheck,    form->bbtnSave,
                                          form->bbtnExit};
    showActive(*form);
    tabOrder.front()->setFocus();
    // Runs one step past the last control: at i = 7 the remainder is 0, so Tab on the close button
    // must lead back to the time box.
    for (std::size_t i = 1; i <= tabOrder.size(); ++i) {
        // Sent to the control that has the focus now, so one that kept Tab to itself would break
        // the chain.
        QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(form->focusWidget(), tabOrder[i % tabOrder.size()]) << "tab stop " << i;
    }
}

TEST_F(SetUpForm, FirstStartSavesAllFiveKeysAndAccepts)
{
    const auto form = open();
    // Set after loading, it decides how a save ends: true accepts the dialog quietly, false
    // announces a restart and asks for it.
    form->FIsFristLoad = true;
    form->chkAutoStart->setChecked(true);
    EXPECT_TRUE(AutoStartEntry::isSet(u"zlkw"_s)) << "written when the box changes, before any save";
    EXPECT_FALSE(form->chkCheck->isChecked());

    form->edtUserName->setText(u"王小明"_s);
    form->edtPassword->setText(u"secret"_s);
    form->bbtnSave->click();

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.texts().isEmpty());
    // The whole file is compared, so the order of sections and keys counts as well. Ticks are
    // stored as 1 and 0, and the untouched time is written too.
    EXPECT_EQ(AnsiCodePage::toUnicode(dir.read(u"zlkw.ini"_s)),
              u"[GBAK]\nGbakTime=00:00:00\nIsAutoStart=1\nIsCheckDB=0\n"
              u"[LOGIN]\nLoginName=王小明\nLogoinPassword=F3F1A4E7A2FC9A8AA58B09C1F743C7F8\n"_s);
}

// The first start as a person goes through it: the time typed with its
// colons, Tab to the name and the password, Space and a click on the two
// boxes, Enter on the save button; what was typed is what is saved.
TEST_F(SetUpForm, SavesWhatIsTypedIntoEachBox)
{
    const auto form = open();
    form->FIsFristLoad = true;
    showActive(*form);
    // Nothing sets the focus here. The assertion stops the test because the keys that follow would
    // end up in another control.
    ASSERT_EQ(QApplication::focusWidget(), form->cxTimeEditTime) << "the first tab stop";
    type(u"21:30:00"_s);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->edtUserName);
    type(u"王小明"_s);
    press(Qt::Key_Tab);
    type(u"secret"_s);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->chkAutoStart);
    press(Qt::Key_Space);
    EXPECT_TRUE(AutoStartEntry::isSet(u"zlkw"_s)) << "set as the box changes";
    QTest::mouseClick(form->chkCheck, Qt::LeftButton);
    EXPECT_TRUE(form->chkCheck->isChecked());
    // Enter presses a button but moves on from the other controls, so the button needs the focus
    // first.
    form->bbtnSave->setFocus();
    press(Qt::Key_Return);

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u' ').toStdString();
    EXPECT_EQ(AnsiCodePage::toUnicode(dir.read(u"zlkw.ini"_s)),
              u"[GBAK]\nGbakTime=21:30:00\nIsAutoStart=1\nIsCheckDB=1\n"
              u"[LOGIN]\nLoginName=王小明\nLogoinPassword=F3F1A4E7A2FC9A8AA58B09C1F743C7F8\n"_s);
}

// The time box as people type into it: with or without the colons, a
// single-digit hour, the arrow keys; Tab leaves at once, and a save
// pressed with Alt+S while the focus is still in the box takes what is
// shown there.
TEST_F(SetUpForm, TakesTheTimeAsItIsTyped)
{
    struct Case
    {
        const char *name;
        std::function<void()> keys;
        QString saved;
    };
    // Each row starts from the stored 08:30:00 and lists what must be saved. Two digits fill a
    // section and lead to the next, so 2130 sets hour and minute; a colon ends a shorter one.
    // Sections not typed keep their stored value, as the seconds do after 9:05.
    const std::vector<Case> cases{
        {"colons", [] { type(u"21:30:00"_s); }, u"21:30:00"_s},
        {"digits only", [] { type(u"2130"_s); }, u"21:30:00"_s},
        {"short sections", [] { type(u"1:3:5"_s); }, u"01:03:05"_s},
        {"one digit hour", [] { type(u"9:05"_s); }, u"09:05:00"_s},
        // The second colon skips the minutes, which keep the stored 30.
        {"a colon twice", [] { type(u"21::30"_s); }, u"21:30:30"_s},
        {"arrow keys",
         [] {
             // Two steps up take the hour from 08 to 10. Ctrl+Right goes on to the minutes, and
             // one step down makes 30 into 29.
             press(Qt::Key_Up);
             press(Qt::Key_Up);
             press(Qt::Key_Right, Qt::ControlModifier);
             press(Qt::Key_Down);
         },
         u"10:29:00"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each row, since the save of the previous one changed the time.
        storeLogin(u"王小明"_s, u"F3F1A4E7A2FC9A8AA58B09C1F743C7F8"_s);
        const auto form = open();
        form->FIsFristLoad = true;
        showActive(*form);
        ASSERT_EQ(QApplication::focusWidget(), form->cxTimeEditTime);
        c.keys();
        EXPECT_EQ(QApplication::focusWidget(), form->cxTimeEditTime) << "typing stays in the box";
        // The access key presses the button after its short animation.
        press(Qt::Key_S, Qt::AltModifier);
        // The click comes after the key press has returned, so the result is waited for instead of
        // read at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->result() == QDialog::Accepted; }));
        const TAppInfo stored(dir.programFile());
        EXPECT_EQ(stored.GbakTime(), c.saved);
        EXPECT_EQ(stored.LoginName(), u"王小明"_s);
    }

    const auto form = open();
    showActive(*form);
    // Leaves the hour half typed; Tab has to go to the next control all the same, not to the
    // minutes.
    type(u"2"_s);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->edtUserName) << "Tab leaves the box from any section";
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->cxTimeEditTime);
    // Qt's own key code for Shift+Tab. The box has to take both forms as a step back.
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form->bbtnExit) << "and backwards, wrapping round";
}

TEST_F(SetUpForm, LoadsTheStoredSettings)
{
    // The same cipher text that saving secret for this name produces, so loading undoes saving.
    storeLogin(u"王小明"_s, u"F3F1A4E7A2FC9A8AA58B09C1F743C7F8"_s);
    const auto form = open();
    EXPECT_EQ(form->cxTimeEditTime->text(), u"08:30:00"_s);
    EXPECT_EQ(form->edtUserName->text(), u"王小明"_s);
    // The deciphered text is the password followed by the login name; the box shows it with the
    // name cut off.
    EXPECT_EQ(form->edtPassword->text(), u"secret"_s);
    EXPECT_TRUE(form->chkAutoStart->isChecked());
    EXPECT_TRUE(form->chkCheck->isChecked());
    // Keep the loaded login apart from the boxes, whose text the user may change.
    EXPECT_EQ(form->OLDUserName, u"王小明"_s);
    EXPECT_EQ(form->OLDPassword, u"secret"_s);
    EXPECT_TRUE(AutoStartEntry::isSet(u"zlkw"_s)) << "loading a checked box rewrites the entry";
}

// Saving untouched settings gives the message each time, and the second click shows that the first
// changed nothing. Comparing bytes also catches a rewrite with different formatting.
TEST_F(SetUpForm, TellsWhenNothingChangedAndWritesNothing)
{
    storeLogin(u"王小明"_s, u"F3F1A4E7A2FC9A8AA58B09C1F743C7F8"_s);
    const QByteArray before = dir.read(u"zlkw.ini"_s);
    const auto form = open();
    form->bbtnSave->click();
    form->bbtnSave->click();
    EXPECT_EQ(messages.texts(), QStringList({u"数据没有改变！不需要保存"_s, u"数据没有改变！不需要保存"_s}));
    EXPECT_EQ(dir.read(u"zlkw.ini"_s), before);
    EXPECT_NE(form->result(), QDialog::Accepted);
}

TEST_F(SetUpForm, RewritesEverythingWhenOnlyThePasswordChanged)
{
    storeLogin(u"王小明"_s, u"F3F1A4E7A2FC9A8AA58B09C1F743C7F8"_s);
    const auto form = open();
    form->FIsFristLoad = true;
    // The name box stays as loaded, but its text is part of what is enciphered: 密码张三 is stored
    // together with 王小明. The time keeps its stored value through the rewrite.
    form->edtPassword->setText(u"密码张三"_s);
    form->bbtnSave->click();
    const TAppInfo stored(dir.programFile());
    EXPECT_EQ(stored.LogoinPassword(), TQivSystem().PowerEncry(u"密码张三王小明"_s, u"quilt"_s));
    EXPECT_EQ(stored.GbakTime(), u"08:30:00"_s);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// The stored text should end with the login name; when it does not, the
// box loses as many characters as the name has, and the next save notices.
TEST_F(SetUpForm, SavesAgainWhenTheStoredPasswordDoesNotEndWithTheName)
{
    // abcdef does not end with the three-character name, but three characters are cut all the
    // same, which leaves abc.
    storeLogin(u"王小明"_s, TQivSystem().PowerEncry(u"abcdef"_s, u"quilt"_s));
    const auto form = open();
    form->FIsFristLoad = true;
    EXPECT_EQ(form->edtPassword->text(), u"abc"_s);
    // Nothing was edited, yet abc with the name appended differs from the stored abcdef, so the
    // form writes instead of reporting no change.
    form->bbtnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(TAppInfo(dir.programFile()).LogoinPassword(), TQivSystem().PowerEncry(u"abc王小明"_s, u"quilt"_s));
}

TEST_F(SetUpForm, InsistsOnNameAndPassword)
{
    const auto form = open();
    showActive(*form);
    struct Case
    {
        QString name;
        QString password;
        QLineEdit *expectedFocus;
    };
    // The name is checked before the password, so with both empty the focus goes to the name.
    for (const Case &c : {Case{QString(), u"p"_s, form->edtUserName}, Case{u"n"_s, QString(), form->edtPassword},
                          Case{QString(), QString(), form->edtUserName}}) {
        form->edtUserName->setText(c.name);
        form->edtPassword->setText(c.password);
        form->bbtnSave->click();
        EXPECT_EQ(messages.texts().back(), u"用户名密码必须输入"_s);
        EXPECT_TRUE(c.expectedFocus->hasFocus());
    }
    // Three refused saves must not even create the file.
    EXPECT_FALSE(dir.exists(u"zlkw.ini"_s));
}

TEST_F(SetUpForm, ReportsAReadOnlySettingsFileAndStaysOpen)
{
    storeLogin(u"王小明"_s, u"F3F1A4E7A2FC9A8AA58B09C1F743C7F8"_s);
    // Without write permission the save fails after the form's own checks have passed.
    QFile::setPermissions(dir.filePath(u"zlkw.ini"_s), QFile::ReadOwner | QFile::ReadGroup);
    const QByteArray before = dir.read(u"zlkw.ini"_s);
    const auto form = open();
    form->FIsFristLoad = true;
    form->edtPassword->setText(u"new"_s);
    form->bbtnSave->click();
    // One message holds the advice and the error text, with the path in the separators of the
    // platform.
    EXPECT_EQ(messages.texts(),
              QStringList{u"检测文件zlkw.ini是否是只读的！Unable to write to "_s
                          + QDir::toNativeSeparators(dir.filePath(u"zlkw.ini"_s))});
    EXPECT_EQ(dir.read(u"zlkw.ini"_s), before);
    EXPECT_NE(form->result(), QDialog::Accepted);
}

TEST_F(SetUpForm, RestartsTheProgramAfterASaveOnALaterVisit)
{
    storeLogin(u"王小明"_s, u"F3F1A4E7A2FC9A8AA58B09C1F743C7F8"_s);
    const auto form = open();
    // A later visit, with the program already running on the old settings; a successful save
    // therefore ends in a restart.
    form->FIsFristLoad = false;
    form->edtUserName->setText(u"李四"_s);
    form->bbtnSave->click();
    EXPECT_EQ(messages.texts(), QStringList{u"配置成功 重新启动生效"_s});
    // The fake counts the request, so the test goes on.
    EXPECT_EQ(program.restarts, 1);
    EXPECT_EQ(TAppInfo(dir.programFile()).LoginName(), u"李四"_s);
}

TEST_F(SetUpForm, KeepsTheAutostartEntryAsTheBoxLeftIt)
{
    storeLogin(u"王小明"_s, u"F3F1A4E7A2FC9A8AA58B09C1F743C7F8"_s);
    {
        // The inner block destroys the first form before the second one loads the file.
        const auto form = open();
        form->chkAutoStart->setChecked(false);
        form->bbtnExit->click();
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
    EXPECT_FALSE(AutoStartEntry::isSet(u"zlkw"_s));
    // Closing without a save leaves the stored setting on although the entry is gone. The next
    // form loads the tick and sets the entry again.
    EXPECT_TRUE(TAppInfo(dir.programFile()).IsAutoStart());

    const auto again = open();
    EXPECT_TRUE(again->chkAutoStart->isChecked());
    EXPECT_TRUE(AutoStartEntry::isSet(u"zlkw"_s));
}

TEST_F(SetUpForm, MovesTheFocusOnEnterAndIgnoresEscape)
{
    const auto form = open();
    showActive(*form);
    form->edtUserName->setFocus();
    // Return is the main key, Enter the one on the number pad; both must move the focus. A plain
    // QDialog would press its default button instead.
    QTest::keyClick(form->edtUserName, Qt::Key_Return);
    EXPECT_TRUE(form->edtPassword->hasFocus());
    QTest::keyClick(form->edtPassword, Qt::Key_Enter);
    EXPECT_TRUE(form->chkAutoStart->hasFocus());
    QTest::keyClick(form->chkAutoStart, Qt::Key_Return);
    EXPECT_TRUE(form->chkCheck->hasFocus());
    EXPECT_FALSE(form->chkAutoStart->isChecked()) << "Enter only moves on";

    form->bbtnExit->setFocus();
    // QDialog closes on Escape by default; this form has to stay open.
    QTest::keyClick(form->bbtnExit, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());

    // Enter on a button presses it; here it closes the dialog.
    QTest::keyClick(form->bbtnExit, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(SetUpForm, ReportsAStoredPasswordThatIsNoCipherTextAndStillOpens)
{
    QStringList reported;
    // Set before the form opens, because the stored password is deciphered while the form is being
    // constructed.
    ZLKWApplication::setErrorHandler([&](const Exception &error) { reported.append(error.message()); });
    storeLogin(u"王小明"_s, u"not hex"_s);
    const auto form = open();
    EXPECT_EQ(reported, QStringList{u"错误：不是十六进制的字符串！"_s});
    // The failure costs the password alone: the name is still loaded and the form can be used.
    EXPECT_EQ(form->edtUserName->text(), u"王小明"_s);
    EXPECT_EQ(form->edtPassword->text(), QString());
    // The handler refers to the local list, so it has to be removed before the test ends.
    ZLKWApplication::setErrorHandler({});
}

} // namespace
