/*
 * Parses the command line and sends it to one subcommand. Upload and restore go to their own
 * classes before this code reads the settings; the others share the settings and the code page set
 * here. A service call returns its own exit code, while the cipher and packet commands run through
 * print(), which turns an Exception into code 1. A command line that fits no form ends in usage()
 * with code 2.
 */
#include "tool/SupportTool.h"

#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "common/TQivSystem.h"

#include "settings/TAppInfo.h"

#include "service/datapacket/DataPacketReader.h"
#include "service/datapacket/DataPacketXml.h"

#include "tool/FileBytes.h"
#include "tool/RestoreCommand.h"
#include "tool/ServiceCall.h"
#include "tool/UploadCommand.h"

#include <QCommandLineParser>

#include <utility>

using namespace Qt::StringLiterals;

SupportTool::SupportTool(QTextStream &out, QTextStream &err, QString programFile)
    : m_out(out)
    , m_err(err)
    , m_programFile(std::move(programFile))
{
}

int SupportTool::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption keyOption(u"key"_s, u"Cipher key"_s, u"K"_s);
    const QCommandLineOption serverOption(u"server"_s, u"Backup service address"_s, u"HOST:PORT"_s);
    const QCommandLineOption autoOption(u"auto"_s, u"An automatic upload"_s);
    const QCommandLineOption yesOption(u"yes"_s, u"Answer yes to the confirmation"_s);
    const QCommandLineOption toOption(u"to"_s, u"Folder the restored database goes to"_s, u"DIR"_s);
    const QCommandLineOption keepBackupOption(u"keep-backup"_s, u"Keep the extracted gbak backup"_s);
    parser.addOptions({keyOption, serverOption, autoOption, yesOption, toOption, keepBackupOption});
    parser.addPositionalArgument(u"command"_s, u"encrypt | decrypt | packet-dump | call | upload | restore"_s);
    if (!parser.parse(arguments)) {
        m_err << parser.errorText() << Qt::endl;
        return usage();
    }
    const QStringList positional = parser.positionalArguments();
    // Compares the whole list, so "upload" with a further word does not match here and falls
    // through the tests below to usage().
    if (positional == QStringList{u"upload"_s})
        return UploadCommand(m_out, m_err, m_programFile).run(parser.isSet(autoOption), parser.isSet(yesOption));
    // From here on positional[0] and positional[1] both exist.
    if (positional.size() < 2)
        return usage();
    if (positional[0] == u"restore"_s) {
        if (positional.size() != 2 || !parser.isSet(toOption))
            return usage();
        return RestoreCommand(m_out, m_err, m_programFile)
            .run(positional[1], parser.value(toOption), parser.isSet(keepBackupOption));
    }

    // The code page is set before the branches below, so that call, encrypt, decrypt and
    // packet-dump all run with the configured one.
    const TAppInfo settings(m_programFile);
    AnsiCodePage::setName(settings.AnsiCodePageName().toLatin1());
    const QString &command = positional[0];
    const QString &value = positional[1];
    // Stands before the exact count test because a call may carry further arguments: "call A.B x
    // y" has four positionals, and mid(2) passes on x and y. Without --server the value is empty,
    // which ServiceCall takes as a request for the stored address.
    if (command == u"call"_s)
        return ServiceCall(m_out, m_err, m_programFile).run(value, positional.mid(2), parser.value(serverOption));
    if (positional.size() != 2)
        return usage();
    // The test is whether the option was given, not what it holds, so a key on the command line
    // wins over the setting whatever its value.
    const QString key = parser.isSet(keyOption) ? parser.value(keyOption) : settings.CipherKey();
    if (command == u"encrypt"_s)
        return print([&] { return TQivSystem().PowerEncry(value, key); });
    if (command == u"decrypt"_s)
        return print([&] { return TQivSystem().PowerDecry(value, key); });
    if (command == u"packet-dump"_s)
        return print([&] { return QString::fromUtf8(DataPacketXml::write(DataPacketReader::read(fileBytes(value)))); });
    return usage();
}

// Takes the work as a function so that it runs inside the try block. The operation finishes before
// its text is written, so a failing one leaves nothing on the output stream. Other exception types
// pass through to the caller.
int SupportTool::print(const std::function<QString()> &operation)
{
    try {
        m_out << operation() << Qt::endl;
        return 0;
    } catch (const Exception &error) {
        m_err << error.message() << Qt::endl;
        return 1;
    }
}

// Returns the bad-usage code itself, so a caller can print the help and leave in one statement.
int SupportTool::usage()
{
    m_err << "usage: zlkw-tool encrypt TEXT [--key K]\n"
             "       zlkw-tool decrypt HEX [--key K]\n"
             "       zlkw-tool packet-dump FILE\n"
             "       zlkw-tool call CLASS.METHOD [ARG...] [--server HOST:PORT]\n"
             "       zlkw-tool upload [--auto] [--yes]\n"
             "       zlkw-tool restore ARCHIVE --to DIR [--keep-backup]"
          << Qt::endl;
    return 2;
}
