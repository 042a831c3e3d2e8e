#pragma once

#include "service/MemTable.h"

#include <QAbstractTableModel>

// The upload log as the grid shows it: five of the log's fields, titled
// with their display labels, read-only.
class UploadLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        const char *field;
        QString title;
        int width;
    };
    static const std::vector<Column> &columns();

    explicit UploadLogModel(QObject *parent = nullptr);

    void setTable(MemTable table);
    const MemTable &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A field of a row as text, the way the grid shows it.
    QString displayText(int row, const QString &field) const;

private:
    MemTable m_table;
};
