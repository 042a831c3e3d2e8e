#pragma once

#include <QString>
#include <QTextStream>

class ConsoleMessageBox;

// `zlkw-tool upload [--auto] [--yes]`: the client's upload job, from the
// same code, in a program directory without a window. Messages go to the
// error stream, the confirmation of a manual upload is answered by --yes,
// and the exit code is 0 only when the service stored the upload.
class UploadCommand
{
public:
    UploadCommand(QTextStream &out, QTextStream &err, QString programFile);

    int run(bool automatic, bool answerYes);

private:
    int upload(ConsoleMessageBox &messages, bool automatic);

    QTextStream &m_out;
    QTextStream &m_err;
    QString m_programFile;
};
