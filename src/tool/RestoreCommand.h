#pragma once

#include <QString>
#include <QTextStream>

// `zlkw-tool restore ARCHIVE --to DIR [--keep-backup]`: turns an uploaded
// archive back into a working database with the program directory's 7-Zip
// library, Firebird tools and database account, and says what it found.
// Progress goes to the error stream; the exit code is 0 only when the
// database was restored and validated.
class RestoreCommand
{
public:
    RestoreCommand(QTextStream &out, QTextStream &err, QString programFile);

    int run(const QString &archive, const QString &folder, bool keepBackup);

private:
    QTextStream &m_out;
    QTextStream &m_err;
    QString m_programFile;
};
