#include "ModalDriver.h"
#include "WidgetMessageBox.h"

#include <QInputDialog>
#include <QLabel>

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

} // namespace
