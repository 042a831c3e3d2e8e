#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

class HostDirectory;

// The vendor's transfer database as an SQLite file in a host directory,
// with the table T_CLIENT, and the settings that point the client at it:
// zlkw.ini chooses the SQLite driver, System.ini's [Transfer] names the
// file (enciphered, as the host writes it).
class TransferDataBase
{
public:
    struct Row
    {
        QString clientId;
        QString password;
        QString ip;
        QString lastDateTime;
    };

    // fileName: within dir; the table is created unless withTable is false.
    TransferDataBase(const HostDirectory &dir, const QString &fileName = QStringLiteral("transfer.db"),
                     bool withTable = true);

    void insert(const Row &row) const;
    std::vector<Row> rows() const;
    QString filePath() const { return m_filePath; }

    // The lines of System.ini's [Transfer] section for this database.
    QString transferSection() const;
    // The zlkw.ini lines that choose the SQLite driver.
    static QString clientSettings();
    // A host value enciphered with the default key, as the host stores it.
    static QString enciphered(const QString &plain);

private:
    template<typename Work>
    void withConnection(Work work) const;

    QString m_filePath;
};
