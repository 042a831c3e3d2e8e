/*
 * Runs one prepared command on a DbxConnection. The setters store inputs by zero-based ordinal;
 * execute() prepares if need be, packs the inputs into a parameter row, sends it and unpacks the
 * reply row into m_outputs, which the getters then read. The parameter list obtained by prepare()
 * drives both directions, so inputs and outputs share one numbering. The setters do not check the
 * ordinal; the getters check the ordinal, the type and that a reply is there.
 */
#include "service/datasnap/DbxCommand.h"

#include "service/datasnap/DbxProtocolError.h"
#include "service/datasnap/DbxVariant.h"
#include "service/datasnap/StreamSource.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool isInput(DbxDirection direction)
{
    return direction == DbxDirection::In || direction == DbxDirection::InOut;
}

bool isStreamType(DbxDataType type)
{
    return type == DbxDataType::Variant || type == DbxDataType::BinaryBlob || type == DbxDataType::Blob;
}

} // namespace

DbxCommand::DbxCommand(DbxConnection &connection, QString text)
    : m_connection(connection)
    , m_text(std::move(text))
{
}

DbxCommand::~DbxCommand()
{
    if (!isPrepared() || !m_connection.isOpen())
        return;
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        m_connection.closeCommand(m_prepared.handle);
    } catch (const Exception &) {
        // The connection failed under us; the server drops the handle with it.
    }
}

void DbxCommand::prepare()
{
    // Calling this again changes nothing, so execute() can do it each time and later runs use the
    // same handle.
    if (!isPrepared())
        m_prepared = m_connection.prepare(m_text);
}

void DbxCommand::setString(int ordinal, const QString &value)
{
    m_inputs[ordinal] = value;
}

void DbxCommand::setStream(int ordinal, StreamSource &value)
{
    // Only the address is kept, so the stream must stay alive until execute() has returned. Inputs
    // are not cleared after a run.
    m_inputs[ordinal] = &value;
}

void DbxCommand::execute()
{
    prepare();
    StreamSource *upload = nullptr;
    // A statement of its own, because it sets upload: inside the argument list below the order
    // would be unspecified, and upload might be passed while still null.
    const QByteArray row = buildRow(upload);
    readRow(m_connection.execute(m_prepared.handle, row, upload));
}

// In-parameters carry their values; out and return parameters go as null.
QByteArray DbxCommand::buildRow(StreamSource *&upload) const
{
    DbxRowWriter row;
    for (int ordinal = 0; ordinal < static_cast<int>(m_prepared.parameters.size()); ++ordinal) {
        const DbxConnection::Parameter &parameter = m_prepared.parameters[static_cast<std::size_t>(ordinal)];
        if (!isInput(parameter.direction)) {
            row.addNull();
            continue;
        }
        const auto value = m_inputs.find(ordinal);
        if (value == m_inputs.end())
            throw DbxProtocolError(u"Parameter not set for column number "_s + QString::number(ordinal));
        if (const auto *text = std::get_if<QString>(&value->second)) {
            row.addString(*text);
            continue;
        }
        StreamSource *stream = std::get<StreamSource *>(value->second);
        // The first segment travels in the row itself. If the stream has more, the row says so and
        // the stream is handed back through upload, for the rest to follow; there is one such
        // slot, so a second long stream is refused.
        const QByteArray segment = stream->read(DbxWire::DelphiInlineSegment);
        const bool more = stream->remaining() > 0;
        row.addStream(segment, more);
        if (more) {
            if (upload)
                throw DbxProtocolError(u"Only one stream parameter can be sent in parts"_s);
            upload = stream;
        }
    }
    return row.bytes();
}

void DbxCommand::readRow(const QByteArray &row)
{
    // Cleared first, so that after a failed reading no getter returns a value from an earlier run.
    m_outputs.clear();
    DbxRowReader reader(row);
    for (int ordinal = 0; ordinal < static_cast<int>(m_prepared.parameters.size()); ++ordinal) {
        if (reader.atEnd())
            throw DbxProtocolError(u"The reply row of "_s + m_text + u" lacks parameter "_s + QString::number(ordinal));
        DbxField field = reader.next();
        const DbxDataType type = m_prepared.parameters[static_cast<std::size_t>(ordinal)].type;
        // For Big and Tiny fields of a stream or string type, the positive flag marks a payload
        // that is only the first part. The rest is fetched at once and the flag reset, so
        // m_outputs holds the complete value. For other types the flag is kept as read.
        const bool partial
            = (field.kind == DbxField::Kind::Big || field.kind == DbxField::Kind::Tiny) && field.positive;
        if (partial && (isStreamType(type) || type == DbxDataType::WideString)) {
            field.payload = m_connection.fetchRest(m_prepared.handle, ordinal, std::move(field.payload));
            field.positive = false;
        }
        m_outputs.push_back(std::move(field));
    }
}

const DbxConnection::Parameter &DbxCommand::parameter(int ordinal) const
{
    if (ordinal < 0 || ordinal >= static_cast<int>(m_prepared.parameters.size()))
        throw DbxProtocolError(m_text + u" has no parameter "_s + QString::number(ordinal));
    return m_prepared.parameters[static_cast<std::size_t>(ordinal)];
}

const DbxField &DbxCommand::output(int ordinal, DbxDataType expected) const
{
    const DbxConnection::Parameter &described = parameter(ordinal);
    if (described.type != expected)
        throw DbxProtocolError(u"Parameter "_s + described.name + u" of "_s + m_text + u" has the type "_s
                               + QString::number(static_cast<int>(described.type)) + u", expected "_s
                               + QString::number(static_cast<int>(expected)));
    // Between prepare() and the first execute() the parameters are known but m_outputs is still
    // empty.
    if (static_cast<std::size_t>(ordinal) >= m_outputs.size())
        throw DbxProtocolError(m_text + u" has not been executed"_s);
    return m_outputs[static_cast<std::size_t>(ordinal)];
}

QString DbxCommand::getString(int ordinal) const
{
    const DbxField &field = output(ordinal, DbxDataType::WideString);
    // Null becomes a null QString here, 0 and false in the next two getters and an invalid
    // QDateTime after that; getVariant() returns nullopt for it.
    return field.kind == DbxField::Kind::Null ? QString() : DbxValue::decodeString(field.payload);
}

std::int32_t DbxCommand::getInt32(int ordinal) const
{
    const DbxField &field = output(ordinal, DbxDataType::Int32);
    return field.kind == DbxField::Kind::Null ? 0 : static_cast<std::int32_t>(DbxValue::toInteger(field));
}

bool DbxCommand::getBoolean(int ordinal) const
{
    const DbxField &field = output(ordinal, DbxDataType::Boolean);
    return field.kind != DbxField::Kind::Null && DbxValue::toBoolean(field);
}

QDateTime DbxCommand::getDateTime(int ordinal) const
{
    const DbxField &field = output(ordinal, DbxDataType::DateTime);
    return field.kind == DbxField::Kind::Null ? QDateTime() : DbxValue::toDateTime(field);
}

std::optional<QByteArray> DbxCommand::getVariant(int ordinal) const
{
    const DbxField &field = output(ordinal, DbxDataType::Variant);
    if (field.kind == DbxField::Kind::Null)
        return std::nullopt;
    return DbxVariant::toByteArray(field.payload);
}
