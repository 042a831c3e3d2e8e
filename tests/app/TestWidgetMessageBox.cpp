#include "app/WidgetMessageBox.h"

#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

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

} // namespace
