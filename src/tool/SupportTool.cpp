#include "SupportTool.h"

#include "AnsiCodePage.h"
#include "Exception.h"
#include "TAppInfo.h"
#include "TQivSystem.h"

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
    parser.addOption(keyOption);
    parser.addPositionalArgument(u"command"_s, u"encrypt TEXT | decrypt HEX"_s);
    if (!parser.parse(arguments)) {
        m_err << parser.errorText() << Qt::endl;
        return usage();
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usage();

    const TAppInfo settings(m_programFile);
    AnsiCodePage::setName(settings.AnsiCodePageName().toLatin1());
    const QString key = parser.isSet(keyOption) ? parser.value(keyOption) : settings.CipherKey();
    const QString &value = positional[1];
    if (positional[0] == u"encrypt"_s)
        return print([&] { return TQivSystem().PowerEncry(value, key); });
    if (positional[0] == u"decrypt"_s)
        return print([&] { return TQivSystem().PowerDecry(value, key); });
    return usage();
}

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

int SupportTool::usage()
{
    m_err << "usage: zlkw-tool encrypt TEXT [--key K]\n"
             "       zlkw-tool decrypt HEX [--key K]"
          << Qt::endl;
    return 2;
}
