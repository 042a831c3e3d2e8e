/*
 * Builds the fixed answer to the metadata request. One static table feeds both the JSON column
 * descriptors and the binary row, so the two agree in order and type. reply gives the result
 * object followed by the row, while command supplies a placeholder method that can fill a handle
 * slot but throws when run.
 */
#include "connection/DatabaseMetaData.h"

#include "common/Exception.h"

#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxRow.h"
#include "service/datasnap/DbxWire.h"

#include "methods/ServerMethod.h"

#include <limits>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

using Value = std::variant<QString, std::int32_t, bool>;

// The alternative held in value decides both the data type in the descriptor and the encoding in
// row(), so adding a column needs only a new entry in the table.
struct Column
{
    const char *name;
    Value value;
};

// Must stay above Columns, whose initializers copy it: statics of one source file are initialized
// in the order of their definition.
const QString Quote = u"\""_s;

// TDBXMetaDatabaseColumnNames, in their order, with the DataSnap server's values.
const Column Columns[] = {
    {"QuoteChar", Quote},
    {"ProcedureQuoteChar", Quote},
    {"MaxCommands", std::numeric_limits<std::int32_t>::max()},
    {"SupportsTransactions", false},
    {"SupportsNestedTransactions", false},
    {"SupportsRowSetSize", false},
    {"ProductVersion", u"2008"_s},
    {"ProductName", QString::fromLatin1(DbxWire::ProductName)},
    {"QuotePrefix", Quote},
    {"QuoteSuffix", Quote},
    {"SupportsLowerCaseIdentifiers", false},
    {"SupportsUpperCaseIdentifiers", false},
    {"SupportsSPReturnCode", false},
    {"SupportsParameterMetadata", true},
    {"SupportsCatalogFunctions", false},
    {"SupportsCatalogs", false},
    {"SupportsSchemas", false},
};

constexpr int StringPrecision = 128;

// ["Name",DataType,SubType,Precision,Scale,Size,Flags,Direction]
DbxJson descriptor(const Column &column)
{
    DbxDataType type = DbxDataType::WideString;
    int precision = StringPrecision;
    // Only text carries a length: a string column reports 128 as both precision and size, an
    // integer or boolean column 0 for both.
    if (std::holds_alternative<std::int32_t>(column.value)) {
        type = DbxDataType::Int32;
        precision = 0;
    } else if (std::holds_alternative<bool>(column.value)) {
        type = DbxDataType::Boolean;
        precision = 0;
    }
    return DbxJson(DbxJson::Array{DbxJson(QString::fromLatin1(column.name)), static_cast<int>(type), 0, precision, 0,
                                  precision, 0, 0});
}

QByteArray row()
{
    DbxRowWriter row;
    for (const Column &column : Columns) {
        if (const auto *text = std::get_if<QString>(&column.value))
            row.addString(*text);
        else if (const auto *number = std::get_if<std::int32_t>(&column.value))
            row.addInteger(*number);
        else
            row.addBoolean(std::get<bool>(column.value));
    }
    return row.bytes();
}

} // namespace

namespace DatabaseMetaData {

QByteArray reply(std::int64_t commandHandle)
{
    // The count goes in ahead of the descriptors, so 17 columns give an array of 18 entries.
    DbxJson::Array columns{static_cast<int>(std::size(Columns))};
    for (const Column &column : Columns)
        columns.push_back(descriptor(column));
    // [command handle, updateable, row handle, BCD format, DBX flags]
    const DbxJson fields(DbxJson::Array{DbxJson(commandHandle), false, DbxJson(RowHandle), 0, true});
    const DbxJson table(DbxJson::Array{DbxJson(DbxJson::Object{{u"fields"_s, fields}}),
                                       DbxJson(DbxJson::Object{{u"columns"_s, DbxJson(std::move(columns))}})});
    const DbxJson result(
        DbxJson::Object{{u"result"_s,
                         DbxJson(DbxJson::Array{DbxJson(DbxJson::Object{{u"rows"_s, DbxJson(DbxJson::Array{0})}}),
                                                DbxJson(DbxJson::Object{{u"table"_s, table}})})}});
    return DbxJsonWriter::write(result) + DbxJsonWriter::chunk(row(), true);
}

const ServerMethod &command()
{
    // A single static instance, so the pointer a session keeps in its command table stays valid
    // however long the session lives.
    static const ServerMethod metaData{QString::fromLatin1(CommandText), {}, [](MethodScope, MethodValues &) {
                                           throw Exception(QString::fromLatin1(CommandText)
                                                           + u" is no server method"_s);
                                       }};
    return metaData;
}

} // namespace DatabaseMetaData
