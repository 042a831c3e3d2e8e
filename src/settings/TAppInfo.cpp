/*
 * Maps the program's settings to keys in three INI files that lie in its own directory, and
 * supplies built-in defaults where a key has one. A typical getter builds a temporary IniFile on
 * the right path and asks for a single key; time-outs come back as milliseconds. Setters for the
 * client file go through writeClient, which also narrows the file's permissions, while the
 * reminder setters write their file directly. The four Firebird tool deadlines share one helper
 * that reads a pair of keys. The object itself holds just the directory and the program's file
 * name, so setters can be const.
 */
#include "settings/TAppInfo.h"

#include "common/ZlkwVersion.h"
#include "platform/IniFile.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/ProgramDirectory.h"

#include "settings/SystemIniSection.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Getters and setters share these section names, so a value is read back from the section it was
// written to.
const QString Gbak = u"GBAK"_s;
const QString Login = u"LOGIN"_s;
const QString Sms = u"SMS"_s;

// A missing key counts as off, and so does a number other than 1, such as 2.
bool isOne(const IniFile &ini, const QString &section, const QString &key)
{
    return ini.readInteger(section, key, 0) == 1;
}

// [Firebird] <tool>Deadline and <tool>DeadlinePerGB, in milliseconds.
ToolDeadline toolDeadline(const QString &clientFile, const QString &tool, const ToolDeadline &builtIn)
{
    // One IniFile serves both reads, so the two halves of a deadline come from the same opening of
    // the file.
    const IniFile ini(clientFile);
    // For the tool "Gfix" the keys are "GfixDeadline" and "GfixDeadlinePerGB".
    const QString key = tool + u"Deadline"_s;
    // The two values fall back independently: a file that sets just the floor keeps the built-in
    // allowance per gigabyte. The defaults are passed as plain int counts, so the built-in figures
    // must be in milliseconds and stay below about 24 days.
    return {std::chrono::milliseconds(ini.readInteger(u"Firebird"_s, key, static_cast<int>(builtIn.floor.count()))),
            std::chrono::milliseconds(
                ini.readInteger(u"Firebird"_s, key + u"PerGB"_s, static_cast<int>(builtIn.perGigabyte.count())))};
}

} // namespace

TAppInfo::TAppInfo(const QString &programFile)
    : FAppPath(ProgramDirectory::pathOf(programFile))
    , FAppName(QFileInfo(programFile).fileName())
{
}

QString TAppInfo::SystemFile() const
{
    return ProgramDirectory::file(FAppPath, u"system.ini"_s);
}

QString TAppInfo::ClientFile() const
{
    return ProgramDirectory::file(FAppPath, u"zlkw.ini"_s);
}

QString TAppInfo::SmsFile() const
{
    return ProgramDirectory::file(FAppPath, u"SMSSetup.ini"_s);
}

// The file holds the login's cipher text, which deciphers under a
// published key: after every write, only its owner may read it.
void TAppInfo::writeClient(const QString &section, const QString &key, const QString &value) const
{
    // The temporary IniFile is destroyed at the end of this statement, so the restriction below
    // acts on the file as the write left it. If the write throws, the restriction is not reached.
    IniFile(ClientFile()).writeString(section, key, value);
    OwnerOnlyFile::restrict(ClientFile());
}

QString TAppInfo::GbakTime() const
{
    return IniFile(ClientFile()).readString(Gbak, u"GbakTime"_s);
}

void TAppInfo::setGbakTime(const QString &value) const
{
    writeClient(Gbak, u"GbakTime"_s, value);
}

bool TAppInfo::IsAutoStart() const
{
    return isOne(IniFile(ClientFile()), Gbak, u"IsAutoStart"_s);
}

void TAppInfo::setIsAutoStart(bool value) const
{
    // Stored as the number 1 or 0, the form that isOne reads back.
    writeClient(Gbak, u"IsAutoStart"_s, QString::number(value ? 1 : 0));
}

bool TAppInfo::IsCheckDB() const
{
    return isOne(IniFile(ClientFile()), Gbak, u"IsCheckDB"_s);
}

void TAppInfo::setIsCheckDB(bool value) const
{
    writeClient(Gbak, u"IsCheckDB"_s, QString::number(value ? 1 : 0));
}

bool TAppInfo::CheckArchive() const
{
    // Does not use isOne because the default is the other way round: with no key the check is on,
    // and a stored 0, or another number that is not 1, turns it off.
    return IniFile(ClientFile()).readInteger(Gbak, u"CheckArchive"_s, 1) == 1;
}

QString TAppInfo::LoginName() const
{
    return IniFile(ClientFile()).readString(Login, u"LoginName"_s);
}

void TAppInfo::setLoginName(const QString &value) const
{
    writeClient(Login, u"LoginName"_s, value);
}

QString TAppInfo::LogoinPassword() const
{
    return IniFile(ClientFile()).readString(Login, u"LogoinPassword"_s);
}

void TAppInfo::setLogoinPassword(const QString &value) const
{
    writeClient(Login, u"LogoinPassword"_s, value);
}

QString TAppInfo::DataBaseConnectionType() const
{
    return IniFile(SystemFile()).readString(SystemIniSection::DataBase, u"ConnectionType"_s, u"fb"_s);
}

QString TAppInfo::LifeCycle() const
{
    // The comparison is case-sensitive and the result is always one of three words: "Server" is
    // returned as it stands, while "server", an empty value or a missing key all give "Session".
    const QString value = IniFile(SystemFile()).readString(SystemIniSection::DataBase, u"LifeCycle"_s);
    if (value == u"Invocation"_s || value == u"Server"_s)
        return value;
    return u"Session"_s;
}

QString TAppInfo::DefaultSavePath() const
{
    return IniFile(SystemFile()).readString(SystemIniSection::DataBase, u"DefaultSavePath"_s);
}

QString TAppInfo::AWokeMsg() const
{
    return IniFile(SmsFile()).readString(Sms, u"AWokeMsg"_s, u"!"_s);
}

void TAppInfo::setAWokeMsg(const QString &value) const
{
    // Written without writeClient, whose permission change concerns the client file alone.
    IniFile(SmsFile()).writeString(Sms, u"AWokeMsg"_s, value);
}

QString TAppInfo::AWokeLastSendDate() const
{
    return IniFile(SmsFile()).readString(Sms, u"AWokeLastSendDate"_s);
}

void TAppInfo::setAWokeLastSendDate(const QString &value) const
{
    IniFile(SmsFile()).writeString(Sms, u"AWokeLastSendDate"_s, value);
}

QString TAppInfo::AWokeSendTime() const
{
    // A reminder file without this key gives eleven in the morning; a stored text is returned
    // without a check of its format.
    return IniFile(SmsFile()).readString(Sms, u"AWokeSendTime"_s, u"11:00:00"_s);
}

void TAppInfo::setAWokeSendTime(const QString &value) const
{
    IniFile(SmsFile()).writeString(Sms, u"AWokeSendTime"_s, value);
}

QString TAppInfo::ServerAddress() const
{
    return IniFile(ClientFile()).readString(u"Server"_s, u"Server"_s, u"127.0.0.1:4101"_s);
}

std::chrono::milliseconds TAppInfo::ServerConnectTimeout() const
{
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Server"_s, u"ConnectTimeout"_s, 15000));
}

std::chrono::milliseconds TAppInfo::ServerReadTimeout() const
{
    // Two minutes for a read, against the five minutes that ServerRequestDeadline allows the whole
    // request.
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Server"_s, u"ReadTimeout"_s, 120000));
}

std::chrono::milliseconds TAppInfo::ServerRequestDeadline() const
{
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Server"_s, u"RequestDeadline"_s, 300000));
}

// The default is the message reader's limit of one data block
// (DbxJsonReader::MaxDataLength); no real reply comes near it.
std::int64_t TAppInfo::ServerMaxReplyBytes() const
{
    // The product is 67,108,864, which fits in an int.
    return IniFile(ClientFile()).readInteger(u"Server"_s, u"MaxReplyBytes"_s, 64 * 1024 * 1024);
}

QString TAppInfo::VendorWebSite() const
{
    return IniFile(ClientFile()).readString(u"Vendor"_s, u"WebSite"_s);
}

QString TAppInfo::VendorHostName() const
{
    // Expects "host:port" and cuts at the last colon: "host:8080" gives "host", and a text without
    // a colon is kept whole. Trimming comes last, so blanks before the colon go too. When neither
    // address is set to anything, the result is empty.
    const QString site = VendorWebSite();
    const QString address = site.isEmpty() ? ServerAddress() : site;
    const qsizetype colon = address.lastIndexOf(u':');
    return (colon < 0 ? address : address.left(colon)).trimmed();
}

std::chrono::milliseconds TAppInfo::NetworkProbeTimeout() const
{
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Vendor"_s, u"ProbeTimeout"_s, 3000));
}

std::chrono::milliseconds TAppInfo::AddressServiceTimeout() const
{
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Vendor"_s, u"AddressTimeout"_s, 10000));
}

std::chrono::milliseconds TAppInfo::LookupDeadline() const
{
    // Covers the look-up as a whole, so it is longer than the ten seconds of silence that
    // AddressServiceTimeout permits.
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Vendor"_s, u"LookupDeadline"_s, 30000));
}

QString TAppInfo::TransferDriver() const
{
    return IniFile(ClientFile()).readString(u"Transfer"_s, u"Driver"_s, u"QODBC"_s);
}

QString TAppInfo::TransferOdbcDriver() const
{
    return IniFile(ClientFile()).readString(u"Transfer"_s, u"OdbcDriver"_s);
}

QString TAppInfo::TransferTdsVersion() const
{
    return IniFile(ClientFile()).readString(u"Transfer"_s, u"TdsVersion"_s, u"7.4"_s);
}

std::chrono::milliseconds TAppInfo::TransferLoginTimeout() const
{
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Transfer"_s, u"LoginTimeout"_s, 10000));
}

std::chrono::milliseconds TAppInfo::TransferStatementTimeout() const
{
    // ODBC counts whole seconds, so OdbcConnectionString rounds a part up: 1500 here would act as
    // 2 seconds.
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Transfer"_s, u"StatementTimeout"_s, 30000));
}

QString TAppInfo::DataSnapUserName() const
{
    return IniFile(ClientFile()).readString(u"DataSnap"_s, u"User_Name"_s, u"C3E19F0D62B7A854"_s);
}

QString TAppInfo::DataSnapPassword() const
{
    return IniFile(ClientFile()).readString(u"DataSnap"_s, u"Password"_s, u"5C6E8CBDD55979E3266FF4ADADDA62C3"_s);
}

QString TAppInfo::CipherKey() const
{
    return IniFile(ClientFile()).readString(u"Cipher"_s, u"Key"_s, u"quilt"_s);
}

QString TAppInfo::AnsiCodePageName() const
{
    return IniFile(ClientFile()).readString(u"System"_s, u"AnsiCodePage"_s, u"GBK"_s);
}

QString TAppInfo::FirebirdDefaultPassword() const
{
    return IniFile(ClientFile()).readString(u"Firebird"_s, u"DefaultPassword"_s, u"masterkey"_s);
}

QString TAppInfo::FirebirdInstance() const
{
    return IniFile(ClientFile()).readString(u"Firebird"_s, u"Instance"_s);
}

// The client runs on the database's own machine.
QString TAppInfo::FirebirdServer() const
{
    // The default stands in for a missing key only. A key that is present but empty yields an
    // empty text, which is how a file says that no server is to be asked.
    return IniFile(ClientFile()).readString(u"Firebird"_s, u"Server"_s, u"localhost"_s);
}

ToolDeadline TAppInfo::NbackupDeadline() const
{
    return toolDeadline(ClientFile(), u"Nbackup"_s, ToolDeadlines::Nbackup);
}

ToolDeadline TAppInfo::GfixDeadline() const
{
    return toolDeadline(ClientFile(), u"Gfix"_s, ToolDeadlines::Gfix);
}

ToolDeadline TAppInfo::GbakDeadline() const
{
    return toolDeadline(ClientFile(), u"Gbak"_s, ToolDeadlines::Gbak);
}

ToolDeadline TAppInfo::RestoreDeadline() const
{
    // A restore has its own key prefix, so its limit can be changed without touching the one for
    // gbak's upload backup.
    return toolDeadline(ClientFile(), u"Restore"_s, ToolDeadlines::Restore);
}

QString TAppInfo::DownloadBase() const
{
    // The default has no trailing slash because the appended path begins with one; a configured
    // value should follow the same form.
    return IniFile(ClientFile()).readString(u"Vendor"_s, u"DownloadBase"_s, u"http://127.0.0.1:4102"_s);
}

// The library this build ships (see cmake/CommonConfig.cmake).
QString TAppInfo::SevenZipSha256() const
{
    // The hash is a macro, and a _s suffix cannot be attached to a macro's name, hence
    // QStringLiteral. This value and SevenZipSize describe the same library, so a file that
    // overrides one needs to override the other as well.
    return IniFile(ClientFile()).readString(u"Vendor"_s, u"SevenZipSha256"_s, QStringLiteral(ZLKW_7Z_LIBRARY_SHA256));
}

qint64 TAppInfo::SevenZipSize() const
{
    return IniFile(ClientFile()).readInteger(u"Vendor"_s, u"SevenZipSize"_s, ZLKW_7Z_LIBRARY_SIZE);
}

QString TAppInfo::UpdateSha256() const
{
    // Trimmed so that a value of blanks alone counts as empty, that is, as no hash set.
    return IniFile(ClientFile()).readString(u"Vendor"_s, u"UpdateSha256"_s).trimmed();
}

std::chrono::milliseconds TAppInfo::DownloadTimeout() const
{
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Vendor"_s, u"DownloadTimeout"_s, 60000));
}

// Ten minutes: a new program of tens of megabytes over a slow line.
std::chrono::milliseconds TAppInfo::DownloadDeadline() const
{
    // Bounds the whole transfer, while DownloadTimeout's one minute bounds a single silence: a
    // slow download that keeps delivering can outlast the minute but not this.
    return std::chrono::milliseconds(IniFile(ClientFile()).readInteger(u"Vendor"_s, u"DownloadDeadline"_s, 600000));
}

bool TAppInfo::GetVersion(QString &oVersion) const
{
    // The version is compiled in, so no file is read, the call cannot report failure and oVersion
    // is always overwritten.
    oVersion = QString::fromLatin1(ZlkwVersionText);
    return true;
}
