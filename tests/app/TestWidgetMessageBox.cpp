#include "app/WidgetMessageBox.h"

#include "support/Keyboard.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The input box shows its caption, prompt and default text; OK gives what
// was typed, Cancel gives empty whatever was typed.
TEST(WidgetMessageBox, InputBoxGivesTheTypedTextOrEmpty)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        QString caption;
        QString prompt;
        QString shownDefault;
        whenModalShown([&](QWidget *modal) {
            auto *box = qobject_cast<QInputDialog *>(modal);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            prompt = box->labelText();
            shownDefault = box->textValue();
            box->setTextValue(u"10.1.1.1"_s);
            accept ? box->accept() : box->reject();
        });
        EXPECT_EQ(WidgetMessageBox().input(u"翎舟软件"_s, u"请输入服务端IP地址"_s, u"默认"_s),
                  accept ? u"10.1.1.1"_s : QString());
        EXPECT_EQ(caption, u"翎舟软件"_s);
        EXPECT_EQ(prompt, u"请输入服务端IP地址"_s);
        EXPECT_EQ(shownDefault, u"默认"_s);
    }
}

// The boxes speak Chinese, buttons included, under their one caption; the
// question's default button is the one asked for.
TEST(WidgetMessageBox, LabelsItsButtonsInChinese)
{
    struct Seen
    {
        QString title;
        QStringList buttons;
        QString defaultButton;
    };
    // Looks at the next box and answers it with its default button (its
    // only one when none is set).
    const auto look = [](Seen &seen) {
        whenModalShown([&seen](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            seen.title = box->windowTitle();
            for (QAbstractButton *button : box->buttons())
                seen.buttons.append(button->text());
            seen.buttons.sort();
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            (box->defaultButton() ? box->defaultButton() : box->buttons().front())->click();
        });
    };
    Seen information;
    look(information);
    WidgetMessageBox().information(u"配置生效！"_s);
    EXPECT_EQ(information.title, u"翎舟软件提示"_s);
    EXPECT_EQ(information.buttons, QStringList{u"确定"_s});

    Seen question;
    look(question);
    EXPECT_FALSE(WidgetMessageBox().question(u"您真的要退出琥珀岗哨程序吗？"_s, AppMessageBox::DefaultButton::No));
    EXPECT_EQ(question.buttons, QStringList({u"否(&N)"_s, u"是(&Y)"_s}));
    EXPECT_EQ(question.defaultButton, u"否(&N)"_s);
}

// Answered from the keyboard as a person does: Enter takes the default
// button, a button's access key presses it, Escape says No; the input
// box takes what is typed into it and Enter.
TEST(WidgetMessageBox, AnswersTheKeyboard)
{
    struct Case
    {
        const char *name;
        AppMessageBox::DefaultButton defaultButton;
        std::function<void()> keys;
        bool answer;
    };
    const std::vector<Case> cases{
        {"Enter on the default No", AppMessageBox::DefaultButton::No, [] { Keyboard::press(Qt::Key_Return); }, false},
        {"Enter on the default Yes", AppMessageBox::DefaultButton::Yes, [] { Keyboard::press(Qt::Key_Return); }, true},
        {"Alt+Y", AppMessageBox::DefaultButton::No, [] { Keyboard::press(Qt::Key_Y, Qt::AltModifier); }, true},
        {"Escape", AppMessageBox::DefaultButton::Yes, [] { Keyboard::press(Qt::Key_Escape); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        whenModalShown([&c](QWidget *modal) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
            c.keys();
        });
        EXPECT_EQ(WidgetMessageBox().question(u"您真的要退出琥珀岗哨程序吗？"_s, c.defaultButton), c.answer);
    }

    whenModalShown([](QWidget *modal) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        Keyboard::press(Qt::Key_A, Qt::ControlModifier);
        Keyboard::type(u"10.1.1.7"_s);
        Keyboard::press(Qt::Key_Return);
    });
    EXPECT_EQ(WidgetMessageBox().input(u"翎舟软件"_s, u"请输入服务端IP地址"_s, u"默认"_s), u"10.1.1.7"_s);
}

} // namespace
