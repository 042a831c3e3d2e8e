/*
 * Gives typed access to the settings in system.ini beside the program. Getters and setters build
 * an IniFile for the one call and keep no setting in the object. The two resolved database
 * locations are different: they sit in one process-wide struct that stays empty until
 * SetDataBaseFileName, its NoMsgbox twin or SetHQDataBaseFileName fills it, so one of these has to
 * run before the matching getter is of use. Enciphered entries pass through PowerDecry with the
 * key from TAppInfo, and location work goes to a TDataBaseFile made for the call.
 */
#include "settings/TQivAppInfo.h"

#include "common/Exception.h"
#include "common/TQivSystem.h"
#include "platform/IniFile.h"
#include "platform/ProgramDirectory.h"

#include "settings/SystemIniSection.h"
#include "settings/TAppInfo.h"
#include "settings/TDataBaseFile.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString DataSnap = u"DataSnap"_s;

// The resolved locations belong to the program, not to one instance.
struct SharedLocations
{
    QString dataBaseFile;
    QString hqDataBaseFile;
};

// Built at the first call, so it does not depend on the order in which other statics are set up.
// The reference lets the Set... methods assign through it, although they are const.
SharedLocations &shared()
{
    static SharedLocations locations;
    return locations;
}

} // namespace

TQivAppInfo::TQivAppInfo(const QString &programFile)
    : FAppPath(ProgramDirectory::pathOf(programFile))
    , FAppName(QFileInfo(programFile).fileName())
    , FProgramFile(programFile)
{
}

QString TQivAppInfo::HostFile() const
{
    return ProgramDirectory::file(FAppPath, u"system.ini"_s);
}

QString TQivAppInfo::DataBaseFile() const
{
    return shared().dataBaseFile;
}

void TQivAppInfo::setDataBaseFile(const QString &value) const
{
    // Only the file changes here; DataBaseFile() goes on returning the former location until
    // SetDataBaseFileName or its twin resolves it again.
    IniFile(HostFile()).writeString(SystemIniSection::DataBase, u"File"_s, value);
}

QString TQivAppInfo::HQDataBaseFile() const
{
    return shared().hqDataBaseFile;
}

QString TQivAppInfo::DBUserName() const
{
    return DecipheredOr(SystemIniSection::DataBase, u"UserName"_s, u"SYSDBA"_s);
}

QString TQivAppInfo::DBPassword() const
{
    // The fallback is an argument, so it is computed before DecipheredOr is entered: it is fetched
    // even when a password is stored, and an exception from it is not caught there.
    return DecipheredOr(SystemIniSection::DataBase, u"Password"_s, TAppInfo(FProgramFile).FirebirdDefaultPassword());
}

int TQivAppInfo::DataBaseType() const
{
    return IniFile(HostFile()).readInteger(SystemIniSection::DataBase, u"Type"_s, 0);
}

int TQivAppInfo::AutoBakDataBase() const
{
    return IniFile(HostFile()).readInteger(SystemIniSection::DataBase, u"AutoBak"_s, 1);
}

void TQivAppInfo::setAutoBakDataBase(int value) const
{
    IniFile(HostFile()).writeInteger(SystemIniSection::DataBase, u"AutoBak"_s, value);
}

QString TQivAppInfo::BakPath() const
{
    // The default is a bare relative name, and nothing here joins it to AppPath().
    return IniFile(HostFile()).readString(SystemIniSection::DataBase, u"BakPath"_s, u"Bak"_s);
}

QString TQivAppInfo::BakPath1() const
{
    return IniFile(HostFile()).readString(SystemIniSection::DataBase, u"BakPath1"_s);
}

// Returned as stored: the DataSnap entries do not go through PowerDecry, unlike DBUserName and
// DBPassword.
QString TQivAppInfo::DSUserName() const
{
    return IniFile(HostFile()).readString(DataSnap, u"UserName"_s);
}

QString TQivAppInfo::DSPassword() const
{
    return IniFile(HostFile()).readString(DataSnap, u"Password"_s);
}

// An Exception from deciphering reaches the caller, whereas ClientID turns it into an empty
// string.
QString TQivAppInfo::ShopID() const
{
    return Deciphered(u"Shop"_s, u"ID"_s);
}

QString TQivAppInfo::ClientID() const
{
    try {
        return Deciphered(u"Client"_s, u"ID"_s);
    } catch (const Exception &) {
        return {};
    }
}

int TQivAppInfo::AutoUpdate() const
{
    return IniFile(HostFile()).readInteger(u"AutoUpdate"_s, u"AutoUpdate"_s, 0);
}

void TQivAppInfo::setAutoUpdate(int value) const
{
    IniFile(HostFile()).writeInteger(u"AutoUpdate"_s, u"AutoUpdate"_s, value);
}

int TQivAppInfo::MDIStyle() const
{
    // A number rather than a flag: a missing key gives 2, which a caller can tell from a stored 0
    // or 1.
    return IniFile(HostFile()).readInteger(u"Form"_s, u"IsMDI"_s, 2);
}

void TQivAppInfo::setMDIStyle(int value) const
{
    IniFile(HostFile()).writeInteger(u"Form"_s, u"IsMDI"_s, value);
}

void TQivAppInfo::SetDataBaseFileName(bool aIsUpdateRemoteIP, AppMessageBox &aDialogs) const
{
    // The assignment comes after the resolving, so an exception leaves the previous location in
    // place for every instance.
    shared().dataBaseFile = TDataBaseFile(FProgramFile, aDialogs)
                                .GetDataBaseFileName(HostFile(), SystemIniSection::DataBase, aIsUpdateRemoteIP);
}

void TQivAppInfo::SetDataBaseFileNameNoMsgbox(bool aIsUpdateRemoteIP, AppMessageBox &aDialogs, QString &oMessage) const
{
    oMessage.clear();
    shared().dataBaseFile
        = TDataBaseFile(FProgramFile, aDialogs)
              .GetDataBaseFileNameNoMsgbox(HostFile(), SystemIniSection::DataBase, aIsUpdateRemoteIP, oMessage);
}

void TQivAppInfo::SetHQDataBaseFileName(AppMessageBox &aDialogs) const
{
    // The false takes the place of aIsUpdateRemoteIP, so the HQ section is resolved without that
    // update.
    shared().hqDataBaseFile = TDataBaseFile(FProgramFile, aDialogs).GetDataBaseFileName(HostFile(), u"HQ"_s, false);
}

void TQivAppInfo::GetTransferDataBaseInfo(QString &oDBS, QString &oUser, QString &oPWD, QString &oServer) const
{
    // This is a static call with no program file to derive the key from, so the key is passed in.
    TDataBaseFile::GetTransferDataBaseInfo(HostFile(), CipherKey(), oDBS, oUser, oPWD, oServer);
}

bool TQivAppInfo::GetCanConnectServer(const QString &aSign, AppMessageBox &aDialogs) const
{
    return TDataBaseFile(FProgramFile, aDialogs).GetCanConnectServer(HostFile(), aSign);
}

bool TQivAppInfo::GetCanConnectServerNoMsgbox(const QString &aSign, AppMessageBox &aDialogs, QString &oMessage) const
{
    return TDataBaseFile(FProgramFile, aDialogs).GetCanConnectServerNoMsgbox(HostFile(), aSign, oMessage);
}

QString TQivAppInfo::GetLocalInternetIP(const QString &aSign, AppMessageBox &aDialogs) const
{
    return TDataBaseFile(FProgramFile, aDialogs).GetLocalInternetIP(HostFile(), aSign);
}

QString TQivAppInfo::GetLocalInternetIPNoMsgbox(const QString &aSign, AppMessageBox &aDialogs, QString &oMessage) const
{
    return TDataBaseFile(FProgramFile, aDialogs).GetLocalInternetIPNoMsgbox(HostFile(), aSign, oMessage);
}

bool TQivAppInfo::GetVersion(QString &oVersion) const
{
    return TAppInfo(FProgramFile).GetVersion(oVersion);
}

QString TQivAppInfo::GetAutoUpLoadTime() const
{
    return IniFile(HostFile()).readString(u"HQ"_s, u"AutoUpLoadTime"_s);
}

QString TQivAppInfo::CipherKey() const
{
    return TAppInfo(FProgramFile).CipherKey();
}

QString TQivAppInfo::DecipheredOr(const QString &section, const QString &key, const QString &fallback) const
{
    try {
        const QString stored = IniFile(HostFile()).readString(section, key);
        // Empty text is caught before PowerDecry sees it: an empty UserName gives SYSDBA. Text
        // that deciphers to an empty string is returned as that, not replaced.
        return stored.isEmpty() ? fallback : TQivSystem().PowerDecry(stored, CipherKey());
    } catch (const Exception &) {
        return fallback;
    }
}

QString TQivAppInfo::Deciphered(const QString &section, const QString &key) const
{
    return TQivSystem().PowerDecry(IniFile(HostFile()).readString(section, key), CipherKey());
}
