#include "WidgetMessageBox.h"

#include <QInputDialog>
#include <QMessageBox>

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

} // namespace

void WidgetMessageBox::information(const QString &text)
{
    QMessageBox box(QMessageBox::Information, Caption, displayText(text), QMessageBox::Ok);
    box.exec();
}

bool WidgetMessageBox::question(const QString &text, DefaultButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, Caption, displayText(text), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(defaultButton == DefaultButton::Yes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString WidgetMessageBox::input(const QString &caption, const QString &prompt, const QString &defaultText)
{
    QInputDialog box;
    box.setWindowTitle(caption);
    box.setLabelText(displayText(prompt));
    box.setTextValue(defaultText);
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}
