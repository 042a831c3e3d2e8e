#pragma once

#include <QString>

// Turns a location section of System.ini (DataBase or HQ) into the one
// location string of the Firebird database: a local path, or a server
// address, a colon and the path on that server.
class TDataBaseFile
{
public:
    explicit TDataBaseFile(QString cipherKey);

    QString GetDataBaseFileName(const QString &aIniFile, const QString &aSign, bool aIsUpdateRemoteIP) const;
    QString GetDataBaseFileNameNoMsgbox(const QString &aIniFile, const QString &aSign, bool aIsUpdateRemoteIP,
                                        QString &oMessage) const;
    void GetTransferDataBaseInfo(const QString &aIniFile, QString &oDBS, QString &oUser, QString &oPWD,
                                 QString &oServer) const;

private:
    QString m_cipherKey;
};
