/*
 * Gathers the connection settings from two sources: TAppInfo gives the driver, time-outs and
 * cipher key, and the host file gives the enciphered server, database and account.
 */
#include "settings/transfer/TransferConnectionSettings.h"

#include "common/TQivSystem.h"
#include "platform/IniFile.h"
#include "platform/ProgramDirectory.h"

#include "settings/TAppInfo.h"

using namespace Qt::StringLiterals;

TransferConnectionSettings TransferConnectionSettings::of(const QString &programFile)
{
    const TAppInfo client(programFile);
    TransferConnectionSettings settings;
    settings.qtDriver = client.TransferDriver();
    settings.odbcDriver = client.TransferOdbcDriver();
    settings.tdsVersion = client.TransferTdsVersion();
    settings.loginTimeout = client.TransferLoginTimeout();
    settings.statementTimeout = client.TransferStatementTimeout();
    // The host file is looked for in the program file's own directory, not in the working
    // directory. This step needs the key from the client settings, so those are opened first.
    settings.readHostFile(ProgramDirectory::file(ProgramDirectory::pathOf(programFile), u"system.ini"_s),
                          client.CipherKey());
    return settings;
}

void TransferConnectionSettings::readHostFile(const QString &aHostFile, const QString &aCipherKey)
{
    const IniFile ini(aHostFile);
    // All four values go through the same deciphering, so a plain-text entry in the file would not
    // be read as written.
    const auto deciphered
        = [&](const QString &aKey) { return TQivSystem().PowerDecry(ini.readString(u"Transfer"_s, aKey), aCipherKey); };
    database = deciphered(u"DBS"_s);
    user = deciphered(u"User"_s);
    password = deciphered(u"PWD"_s);
    server = deciphered(u"SERVER"_s);
}
