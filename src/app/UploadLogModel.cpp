#include "app/UploadLogModel.h"

#include "backup/DateTimeText.h"

using namespace Qt::StringLiterals;

// The order here is the order in the grid. Field names must stay within Latin-1, as data()
// converts them that way. The model itself does not use the widths.
const std::vector<UploadLogModel::Column> &UploadLogModel::columns()
{
    static const std::vector<Column> list{{"F_DATE", u"日期"_s, 137},
                                          {"F_TYPE", u"类型"_s, 55},
                                          {"F_CLIENTPATH", u"上传路径"_s, 314},
                                          {"F_FILESIZE", u"文件大小"_s, 65},
                                          {"F_REMARK", u"备注"_s, 87}};
    return list;
}

UploadLogModel::UploadLogModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void UploadLogModel::setTable(MemTable table)
{
    // The reset makes attached views drop their old indexes and read the row count again, so the
    // table may only change between the two calls.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int UploadLogModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would ask for the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : m_table.rowCount();
}

int UploadLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

QString UploadLogModel::displayText(int row, const QString &field) const
{
    if (!m_table.hasField(field) || m_table.isNull(row, field))
        return {};
    const QVariant value = m_table.value(row, field);
    if (value.userType() == QMetaType::QDateTime)
        return DateTimeText::dateTime(value.toDateTime());
    if (value.userType() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QVariant UploadLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return displayText(index.row(), QString::fromLatin1(columns()[static_cast<std::size_t>(index.column())].field));
}

QVariant UploadLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= static_cast<int>(columns().size()))
        return {};
    return columns()[static_cast<std::size_t>(section)].title;
}
