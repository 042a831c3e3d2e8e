#include "app/WidgetMessageBox.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString Caption = u"翎舟软件提示"_s;

// Message texts break lines with a bare carriage return, as Windows message
// boxes do; Qt needs line feeds.
QString displayText(QString text)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

// The buttons as a Chinese Windows labels them; Qt's own are English.
const QString OkText = u"确定"_s;
const QString YesText = u"是(&Y)"_s;
const QString NoText = u"否(&N)"_s;
const QString CancelText = u"取消"_s;

} // namespace

void WidgetMessageBox::information(const QString &text)
{
    QMessageBox box(QMessageBox::Information, Caption, displayText(text), QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(OkText);
    box.exec();
}

bool WidgetMessageBox::question(const QString &text, DefaultButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, Caption, displayText(text), QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(YesText);
    box.button(QMessageBox::No)->setText(NoText);
    box.setDefaultButton(defaultButton == DefaultButton::Yes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString WidgetMessageBox::input(const QString &caption, const QString &prompt, const QString &defaultText)
{
    QInputDialog box;
    box.setWindowTitle(caption);
    box.setLabelText(displayText(prompt));
    box.setTextValue(defaultText);
    box.setOkButtonText(OkText);
    box.setCancelButtonText(CancelText);
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}
