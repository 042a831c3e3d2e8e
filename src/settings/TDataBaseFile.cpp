#include "TDataBaseFile.h"

#include "IniFile.h"
#include "TQivSystem.h"

#include <utility>

using namespace Qt::StringLiterals;

TDataBaseFile::TDataBaseFile(QString cipherKey)
    : m_cipherKey(std::move(cipherKey))
{
}

// Every location mode falls back to File; the Internet modes, which look up
// an address first, are not built yet, so all of them give File.
QString TDataBaseFile::GetDataBaseFileName(const QString &aIniFile, const QString &aSign, bool aIsUpdateRemoteIP) const
{
    Q_UNUSED(aIsUpdateRemoteIP)
    return IniFile(aIniFile).readString(aSign, u"File"_s);
}

QString TDataBaseFile::GetDataBaseFileNameNoMsgbox(const QString &aIniFile, const QString &aSign,
                                                   bool aIsUpdateRemoteIP, QString &oMessage) const
{
    oMessage.clear();
    return GetDataBaseFileName(aIniFile, aSign, aIsUpdateRemoteIP);
}

void TDataBaseFile::GetTransferDataBaseInfo(const QString &aIniFile, QString &oDBS, QString &oUser, QString &oPWD,
                                            QString &oServer) const
{
    oDBS.clear();
    oUser.clear();
    oPWD.clear();
    oServer.clear();
    const IniFile ini(aIniFile);
    const TQivSystem cipher;
    const QString section = u"Transfer"_s;
    oDBS = cipher.PowerDecry(ini.readString(section, u"DBS"_s), m_cipherKey);
    oUser = cipher.PowerDecry(ini.readString(section, u"User"_s), m_cipherKey);
    oPWD = cipher.PowerDecry(ini.readString(section, u"PWD"_s), m_cipherKey);
    oServer = cipher.PowerDecry(ini.readString(section, u"SERVER"_s), m_cipherKey);
}
