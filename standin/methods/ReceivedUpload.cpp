#include "methods/ReceivedUpload.h"

#include "common/AnsiCodePage.h"

#include "service/datapacket/DataPacketError.h"
#include "service/datapacket/DataPacketFormat.h"
#include "service/datapacket/DataPacketReader.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString Malformed = u"上传数据格式错误："_s;

class DeltaRow
{
public:
    DeltaRow(const DataPacket &delta, const PacketRow &row)
        : m_delta(delta)
        , m_row(row)
    {
    }

    const FieldValue *value(const char *name) const
    {
        const QByteArray wanted(name);
        for (std::size_t i = 0; i < m_delta.fields.size(); ++i) {
            if (m_delta.fields[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
                return &m_row.values[i];
        }
        return nullptr;
    }

    // midas keeps strings NUL-terminated and writes an empty one as a
    // single NUL, so the text ends at the first NUL.
    QString text(const char *name) const
    {
        const FieldValue *found = value(name);
        if (const auto *bytes = found ? std::get_if<QByteArray>(found) : nullptr) {
            const qsizetype end = bytes->indexOf('\0');
            return AnsiCodePage::toUnicode(end < 0 ? *bytes : bytes->left(end));
        }
        if (const auto *unicode = found ? std::get_if<QString>(found) : nullptr) {
            const qsizetype end = unicode->indexOf(QChar(u'\0'));
            return end < 0 ? *unicode : unicode->left(end);
        }
        return {};
    }

    std::int64_t currency(const char *name) const
    {
        const FieldValue *found = value(name);
        if (const auto *bcd = found ? std::get_if<Bcd>(found) : nullptr)
            return bcd->toCurrency();
        if (const auto *number = found ? std::get_if<double>(found) : nullptr)
            return std::llround(*number * 10'000);
        return 0;
    }

private:
    const DataPacket &m_delta;
    const PacketRow &m_row;
};

} // namespace

ReceivedUpload ReceivedUpload::read(DataPacketInput &packet, const std::function<IncomingArchive()> &openArchive)
{
    if (packet.size() == 0)
        throw Exception(u"上传数据为空"_s);
    std::optional<IncomingArchive> file;
    const auto divert = [&](const PacketField &field, std::int64_t length, DataPacketInput &input) {
        if (field.name.compare("F_FILE", Qt::CaseInsensitive) != 0)
            return false;
        if (file)
            throw Exception(Malformed + u"应当只有一条新增记录"_s);
        file.emplace(openArchive());
        input.pass(length, [&](const QByteArray &piece) { file->write(piece); });
        return true;
    };
    try {
        DataPacket delta = DataPacketReader::read(packet, divert);
        return fromDelta(delta, std::move(file));
    } catch (const DataPacketError &error) {
        throw Exception(Malformed + error.message());
    }
}

ReceivedUpload ReceivedUpload::fromDelta(const DataPacket &delta, std::optional<IncomingArchive> file)
{
    if (!delta.isDelta())
        throw Exception(Malformed + u"不是变更数据"_s);
    if (delta.rows.size() != 1 || delta.rows.front().status != DataPacketFormat::RowNew)
        throw Exception(Malformed + u"应当只有一条新增记录"_s);
    const DeltaRow row(delta, delta.rows.front());
    for (const char *required : {"F_USERNAME", "F_FILE", "F_FILENAME"}) {
        if (!row.value(required))
            throw Exception(Malformed + u"缺少字段 "_s + QLatin1StringView(required));
    }
    return {row.text("F_USERNAME"), row.text("F_CLIENTPATH"), row.currency("F_FILESIZE"),
            std::move(file),        row.text("F_FILENAME"),   row.text("F_TYPE"),
            row.text("F_IP"),       row.text("F_REMARK"),     {}};
}
