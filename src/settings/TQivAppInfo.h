#pragma once

#include <QCoreApplication>
#include <QString>

class AppMessageBox;

// Reads the host system's System.ini next to the program: the database
// account the Firebird tools need and the location of the host database,
// which is resolved once and shared by every instance for the whole run.
// Enciphered keys are deciphered with the client's cipher key.
class TQivAppInfo
{
public:
    explicit TQivAppInfo(const QString &programFile = QCoreApplication::applicationFilePath());

    const QString &AppPath() const { return FAppPath; }
    const QString &AppName() const { return FAppName; }
    QString HostFile() const;

    QString DataBaseFile() const;
    // Stores DataBase/File in the host file; the resolved location stays.
    void setDataBaseFile(const QString &value) const;
    QString HQDataBaseFile() const;

    QString DBUserName() const;
    QString DBPassword() const;
    int DataBaseType() const;
    int AutoBakDataBase() const;
    void setAutoBakDataBase(int value) const;
    QString BakPath() const;
    QString BakPath1() const;
    QString DSUserName() const;
    QString DSPassword() const;
    QString ShopID() const;
    QString ClientID() const;
    int AutoUpdate() const;
    void setAutoUpdate(int value) const;
    int MDIStyle() const;
    void setMDIStyle(int value) const;

    // Resolves the host database's location (TDataBaseFile); aDialogs shows
    // its messages and address prompts.
    void SetDataBaseFileName(bool aIsUpdateRemoteIP, AppMessageBox &aDialogs) const;
    void SetDataBaseFileNameNoMsgbox(bool aIsUpdateRemoteIP, AppMessageBox &aDialogs, QString &oMessage) const;
    void SetHQDataBaseFileName(AppMessageBox &aDialogs) const;
    void GetTransferDataBaseInfo(QString &oDBS, QString &oUser, QString &oPWD, QString &oServer) const;
    // The reachability test and the own-address lookup of a location
    // section (TDataBaseFile) on the host file.
    bool GetCanConnectServer(const QString &aSign, AppMessageBox &aDialogs) const;
    bool GetCanConnectServerNoMsgbox(const QString &aSign, AppMessageBox &aDialogs, QString &oMessage) const;
    QString GetLocalInternetIP(const QString &aSign, AppMessageBox &aDialogs) const;
    QString GetLocalInternetIPNoMsgbox(const QString &aSign, AppMessageBox &aDialogs, QString &oMessage) const;
    bool GetVersion(QString &oVersion) const;
    QString GetAutoUpLoadTime() const;

private:
    QString CipherKey() const;
    QString Deciphered(const QString &section, const QString &key) const;
    // The fallback when the stored text is empty or cannot be deciphered.
    QString DecipheredOr(const QString &section, const QString &key, const QString &fallback) const;

    QString FAppPath;
    QString FAppName;
    QString FProgramFile;
};
