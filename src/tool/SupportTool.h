#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>

// zlkw-tool, the support staff's command line. Subcommands:
//   encrypt TEXT [--key K]   cipher text of TEXT
//   decrypt HEX [--key K]    plain text of HEX
//   packet-dump FILE         a data packet in its XML form
//   call CLASS.METHOD ARGS…  one server method of the backup service
//   upload [--auto] [--yes]  the upload job, without a window
// The key defaults to the client's cipher-key setting.
class SupportTool
{
public:
    SupportTool(QTextStream &out, QTextStream &err, QString programFile);

    // The process exit code: 0 done, 1 the command failed, 2 bad usage.
    int run(const QStringList &arguments);

private:
    // Prints the operation's result, or its error on the error stream.
    int print(const std::function<QString()> &operation);
    int usage();

    QTextStream &m_out;
    QTextStream &m_err;
    QString m_programFile;
};
