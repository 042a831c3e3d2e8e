#pragma once

#include <QString>

class AppMessageBox;
class IniFile;
class TSetInternetForm;

// Turns a location section of System.ini (DataBase or HQ) into the one
// location string of the Firebird database: a local path, or a server
// address, a colon and the path on that server. The section's Type says
// where that comes from: the file itself (0), the vendor's address service
// (1 looks it up, 2 publishes), or the vendor's transfer database (3
// publishes, 4 looks it up). Every member with a NoMsgbox twin shows its
// failures in message boxes; the twin puts the last failure text into
// oMessage instead. Nothing is written back to the host file.
class TDataBaseFile
{
public:
    // programFile: the client's program, for its settings; aDialogs shows
    // the messages and the address prompts.
    TDataBaseFile(QString programFile, AppMessageBox &aDialogs);

    // Publishes this machine's address (Types 2 and 3) only when asked to
    // and only for the section "DataBase".
    QString GetDataBaseFileName(const QString &aIniFile, const QString &aSign, bool aIsUpdateRemoteIP) const;
    // Never prompts for the server address (Type 1).
    QString GetDataBaseFileNameNoMsgbox(const QString &aIniFile, const QString &aSign, bool aIsUpdateRemoteIP,
                                        QString &oMessage) const;
    // The [Transfer] values, deciphered with aCipherKey; each cleared first.
    static void GetTransferDataBaseInfo(const QString &aIniFile, const QString &aCipherKey, QString &oDBS,
                                        QString &oUser, QString &oPWD, QString &oServer);
    // Whether this machine can reach what its section's Type needs.
    bool GetCanConnectServer(const QString &aIniFile, const QString &aSign) const;
    bool GetCanConnectServerNoMsgbox(const QString &aIniFile, const QString &aSign, QString &oMessage) const;
    // This machine's public address as the address service sees it, or empty.
    QString GetLocalInternetIP(const QString &aIniFile, const QString &aSign) const;
    QString GetLocalInternetIPNoMsgbox(const QString &aIniFile, const QString &aSign, QString &oMessage) const;

private:
    struct Account;

    // oMessage null: the message-box member.
    QString resolve(const QString &aIniFile, const QString &aSign, bool aIsUpdateRemoteIP, QString *oMessage) const;
    QString lookUpPublished(TSetInternetForm &aForm, const Account &anAccount, QString *oMessage) const;
    void publishToAddressService(TSetInternetForm &aForm, const Account &anAccount, QString *oMessage) const;
    void publishToTransferDataBase(TSetInternetForm &aForm, const Account &anAccount, QString *oMessage) const;
    QString lookUpTransferred(const Account &anAccount) const;
    bool canConnect(const QString &aIniFile, const QString &aSign, QString *oMessage) const;
    QString localInternetIP(const QString &aIniFile, const QString &aSign, QString *oMessage) const;

    TSetInternetForm hiddenForm() const;
    QString deciphered(const IniFile &anIni, const QString &aSection, const QString &aKey) const;
    static QString deciphered(const IniFile &anIni, const QString &aSection, const QString &aKey,
                              const QString &aCipherKey);
    QString ask(const QString &aPrompt) const;

    QString FProgramFile;
    AppMessageBox &FDialogs;
};
