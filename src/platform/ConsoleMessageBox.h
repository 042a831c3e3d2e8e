#pragma once

#include "platform/AppMessageBox.h"

#include <QTextStream>

// Messages for a program without a window: each one is written to the
// error stream; questions are answered as the command line said. An input
// box reads one line from standard input when a person is at a terminal,
// and is cancelled otherwise, so a script never waits for an answer.
class ConsoleMessageBox final : public AppMessageBox
{
public:
    ConsoleMessageBox(QTextStream &stream, bool answerYes);

    void information(const QString &text) override;
    bool question(const QString &text, DefaultButton defaultButton) override;
    QString input(const QString &caption, const QString &prompt, const QString &defaultText) override;

private:
    QTextStream &m_stream;
    bool m_answerYes;
};
