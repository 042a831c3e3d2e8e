/*
 * Works out where a database lies from one section of the host's INI file. The public twins differ
 * only in handing a null or a real oMessage to a shared private routine, and that pointer picks
 * the message-box or the silent call further down. resolve reads Type, deciphers the account
 * values, builds a form and branches to a look-up or a publishing step. canConnect and
 * localInternetIP serve the separate question of whether the services can be reached. The cipher
 * key and time-outs are read through TAppInfo when needed, so no state is carried between calls.
 */
#include "settings/TDataBaseFile.h"

#include "common/Exception.h"
#include "common/TQivSystem.h"
#include "platform/AppMessageBox.h"
#include "platform/IniFile.h"

#include "settings/TAppInfo.h"
#include "settings/http/TSetInternetForm.h"
#include "settings/transfer/TTransferRule.h"
#include "settings/transfer/TransferConnectionSettings.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// These numbers are what the Type key stores, so renumbering them would change the meaning of
// existing files.
enum LocationMode {
    WrittenInFile = 0,
    AddressServiceClient = 1,
    AddressServicePublisher = 2,
    TransferDataBasePublisher = 3,
    TransferDataBaseClient = 4,
};

const QString Caption = u"翎舟软件"_s;
const QString ServerAddressPrompt = u"请输入服务端IP地址"_s;
const QString LocalAddressPrompt = u"请输入本地IP地址"_s;

} // namespace

// The section's keys for the Internet modes, deciphered.
struct TDataBaseFile::Account
{
    QString id;
    QString password;
    QString path;
    QString path1;
    // Read as plain text, unlike the four deciphered values above.
    QString file1;
};

// aDialogs is kept by reference and must outlive this object.
TDataBaseFile::TDataBaseFile(QString programFile, AppMessageBox &aDialogs)
    : FProgramFile(std::move(programFile))
    , FDialogs(aDialogs)
{
}

QString TDataBaseFile::GetDataBaseFileName(const QString &aIniFile, const QString &aSign, bool aIsUpdateRemoteIP) const
{
    return resolve(aIniFile, aSign, aIsUpdateRemoteIP, nullptr);
}

QString TDataBaseFile::GetDataBaseFileNameNoMsgbox(const QString &aIniFile, const QString &aSign,
                                                   bool aIsUpdateRemoteIP, QString &oMessage) const
{
    // Cleared first so that text from an earlier call cannot pass for a failure of this one.
    oMessage.clear();
    return resolve(aIniFile, aSign, aIsUpdateRemoteIP, &oMessage);
}

QString TDataBaseFile::resolve(const QString &aIniFile, const QString &aSign, bool aIsUpdateRemoteIP,
                               QString *oMessage) const
{
    const IniFile ini(aIniFile);
    // A missing Type means 0 here and ends in File, whereas canConnect reads it as 5.
    const int mode = ini.readInteger(aSign, u"Type"_s, WrittenInFile);
    const QString file = ini.readString(aSign, u"File"_s);
    // Leaving here keeps the plain case free of deciphering, of the form and of network access.
    if (mode == WrittenInFile)
        return file;

    const Account account{deciphered(ini, aSign, u"ID"_s), deciphered(ini, aSign, u"PWD"_s),
                          deciphered(ini, aSign, u"Path"_s), deciphered(ini, aSign, u"Path1"_s),
                          ini.readString(aSign, u"File1"_s)};
    TSetInternetForm form = hiddenForm();
    // Only the shop's own database is published, never the head office's.
    const bool publish = aIsUpdateRemoteIP && aSign == u"DataBase"_s;
    switch (mode) {
    case AddressServiceClient:
        // File1 is appended without a separator, so the colon between address and path must come
        // from the looked-up text or from File1 itself.
        return lookUpPublished(form, account, oMessage) + account.file1;
    case AddressServicePublisher:
        if (publish)
            publishToAddressService(form, account, oMessage);
        // A publisher holds the database itself, so its location is File whether or not publishing
        // ran or succeeded.
        return file;
    case TransferDataBasePublisher:
        if (publish)
            publishToTransferDataBase(form, account, oMessage);
        return file;
    case TransferDataBaseClient: {
        const QString location = lookUpTransferred(account) + account.file1;
        // File is the fallback only when the address and File1 are both empty.
        return location.isEmpty() ? file : location;
    }
    default:
        return file;
    }
}

QString TDataBaseFile::lookUpPublished(TSetInternetForm &aForm, const Account &anAccount, QString *oMessage) const
{
    // The silent twin passes an empty address on instead of prompting, and resolve then returns
    // File1 alone.
    if (oMessage)
        return aForm.GetInternetIPNoMsgbox(anAccount.id, anAccount.password, anAccount.path, *oMessage);
    const QString address = aForm.GetInternetIP(anAccount.id, anAccount.password, anAccount.path);
    return address.isEmpty() ? ask(ServerAddressPrompt) : address;
}

void TDataBaseFile::publishToAddressService(TSetInternetForm &aForm, const Account &anAccount, QString *oMessage) const
{
    const QString published = u":"_s + anAccount.file1;
    if (oMessage)
        aForm.SetInternetIPNoMsgbox(anAccount.id, anAccount.password, anAccount.path, published, *oMessage);
    else
        aForm.SetInternetIP(anAccount.id, anAccount.password, anAccount.path, published);
}

void TDataBaseFile::publishToTransferDataBase(TSetInternetForm &aForm, const Account &anAccount,
                                              QString *oMessage) const
{
    QString address;
    try {
        // Path1 is a second chance, asked only when Path gave an empty address. An Exception from
        // either call skips the rest of the block, prompt included; if Path's call throws, address
        // is still empty and the row gets a colon followed by File1.
        for (const QString &base : {anAccount.path, anAccount.path1}) {
            if (address.isEmpty())
                address = oMessage ? aForm.GetLocalInternetIPNoMsgbox(base, *oMessage) : aForm.GetLocalInternetIP(base);
        }
        if (address.isEmpty())
            address = ask(LocalAddressPrompt);
    } catch (const Exception &) {
        // The address keeps what it had; the row is updated all the same.
    }
    QString failure;
    TTransferRule(FProgramFile).UpdateIP(anAccount.id, anAccount.password, address + u':' + anAccount.file1, failure);
    // The message-box member drops the failure, as the original did: the
    // database is local, and publishing is a courtesy to the other machines.
    if (oMessage)
        *oMessage = failure;
}

QString TDataBaseFile::lookUpTransferred(const Account &anAccount) const
{
    QString address;
    try {
        address = TTransferRule(FProgramFile).GetIP(anAccount.id, anAccount.password);
    } catch (const Exception &) {
        // An Exception is treated like an empty answer, so both lead to the prompt. No oMessage
        // reaches this method, and the prompt therefore appears for the silent twin too.
        address.clear();
    }
    return address.isEmpty() ? ask(ServerAddressPrompt) : address;
}

void TDataBaseFile::GetTransferDataBaseInfo(const QString &aIniFile, const QString &aCipherKey, QString &oDBS,
                                            QString &oUser, QString &oPWD, QString &oServer)
{
    TransferConnectionSettings transfer;
    transfer.readHostFile(aIniFile, aCipherKey);
    oDBS = transfer.database;
    oUser = transfer.user;
    oPWD = transfer.password;
    oServer = transfer.server;
}

bool TDataBaseFile::GetCanConnectServer(const QString &aIniFile, const QString &aSign) const
{
    return canConnect(aIniFile, aSign, nullptr);
}

bool TDataBaseFile::GetCanConnectServerNoMsgbox(const QString &aIniFile, const QString &aSign, QString &oMessage) const
{
    oMessage.clear();
    return canConnect(aIniFile, aSign, &oMessage);
}

bool TDataBaseFile::canConnect(const QString &aIniFile, const QString &aSign, QString *oMessage) const
{
    // A missing Type reads as 5 here: neither the file nor a publisher.
    const int mode = IniFile(aIniFile).readInteger(aSign, u"Type"_s, 5);
    // These modes take the location from File, so nothing is contacted. Types 1 and 4, and unknown
    // ones, go on to the test below.
    if (mode == WrittenInFile || mode == AddressServicePublisher || mode == TransferDataBasePublisher)
        return true;
    QString dbs;
    QString user;
    QString password;
    QString server;
    GetTransferDataBaseInfo(aIniFile, TAppInfo(FProgramFile).CipherKey(), dbs, user, password, server);
    // Only the server name matters of the four values. It is tested first, so an empty one saves
    // the address request.
    return !server.isEmpty() && !localInternetIP(aIniFile, aSign, oMessage).isEmpty();
}

QString TDataBaseFile::GetLocalInternetIP(const QString &aIniFile, const QString &aSign) const
{
    return localInternetIP(aIniFile, aSign, nullptr);
}

QString TDataBaseFile::GetLocalInternetIPNoMsgbox(const QString &aIniFile, const QString &aSign,
                                                  QString &oMessage) const
{
    oMessage.clear();
    return localInternetIP(aIniFile, aSign, &oMessage);
}

QString TDataBaseFile::localInternetIP(const QString &aIniFile, const QString &aSign, QString *oMessage) const
{
    const QString path = deciphered(IniFile(aIniFile), aSign, u"Path"_s);
    // Without a Path there is nothing to ask, so no form is built.
    if (path.isEmpty())
        return {};
    try {
        TSetInternetForm form = hiddenForm();
        return oMessage ? form.GetLocalInternetIPNoMsgbox(path, *oMessage) : form.GetLocalInternetIP(path);
    } catch (const Exception &) {
        // Failure has one form for callers, the empty string, which canConnect reads as not
        // reachable.
        return {};
    }
}

TSetInternetForm TDataBaseFile::hiddenForm() const
{
    const TAppInfo settings(FProgramFile);
    // Returned as a temporary, so the caller's form is constructed in place without a copy or a
    // move.
    return TSetInternetForm(FDialogs, settings.VendorHostName(), settings.AddressServiceTimeout(),
                            settings.LookupDeadline());
}

QString TDataBaseFile::deciphered(const IniFile &anIni, const QString &aSection, const QString &aKey) const
{
    // The key is read anew on each call, four times for one Account, so a changed setting takes
    // effect without a new object.
    return deciphered(anIni, aSection, aKey, TAppInfo(FProgramFile).CipherKey());
}

QString TDataBaseFile::deciphered(const IniFile &anIni, const QString &aSection, const QString &aKey,
                                  const QString &aCipherKey)
{
    return TQivSystem().PowerDecry(anIni.readString(aSection, aKey), aCipherKey);
}

QString TDataBaseFile::ask(const QString &aPrompt) const
{
    // The last resort for an address: callers come here only once their look-up has left it empty,
    // and the answer is used unchecked as the address.
    return FDialogs.input(Caption, aPrompt, QString());
}
