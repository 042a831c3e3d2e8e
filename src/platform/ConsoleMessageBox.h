#pragma once

#include "AppMessageBox.h"

#include <QTextStream>

// Messages for a program without a window: each one is written to the
// error stream; questions are answered as the command line said.
class ConsoleMessageBox final : public AppMessageBox
{
public:
    ConsoleMessageBox(QTextStream &stream, bool answerYes);

    void information(const QString &text) override;
    bool question(const QString &text, DefaultButton defaultButton) override;

private:
    QTextStream &m_stream;
    bool m_answerYes;
};
