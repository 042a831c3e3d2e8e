#include "service/UploadRecord.h"

#include "common/AnsiCodePage.h"
#include "common/Exception.h"

#include "service/datapacket/DataPacketFormat.h"
#include "service/datapacket/DataPacketWriter.h"
#include "service/datasnap/DbxVariant.h"
#include "service/datasnap/StreamSource.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace DataPacketFormat;

namespace {

PacketField stringField(const char *name, int size)
{
    // midas uses a one-byte length prefix up to 253 bytes.
    return {name,
            typeWord(TypeZString, size <= 253 ? 1 : 2, Varying),
            0,
            {PacketProperty::uint16(WidthProperty, static_cast<std::uint16_t>(size))}};
}

// As midas stores a string: the code page's bytes, trailing blanks trimmed,
// cut to the field's size (never inside a character), and an empty string
// kept as a single NUL byte.
QByteArray fieldText(const QString &text, int size)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = AnsiCodePage::fromUnicode(text.mid(i, length));
        if (bytes.size() + character.size() > size)
            break;
        bytes.append(character);
        i += length;
    }
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return bytes.isEmpty() ? QByteArray(1, '\0') : bytes;
}

constexpr int UserNameSize = 20;
constexpr int ClientPathSize = 500;
constexpr int FileNameSize = 50;
constexpr int TypeSize = 20;
constexpr int IpSize = 30;
constexpr int RemarkSize = 200;
// A BCD field defined without a precision gets 32 digits.
constexpr int FileSizePrecision = 32;
constexpr int FileSizePlaces = 2;

} // namespace

std::vector<PacketField> UploadRecord::fields()
{
    return {stringField("F_USERNAME", UserNameSize),
            stringField("F_CLIENTPATH", ClientPathSize),
            {"F_FILESIZE",
             typeWord(TypeBcd, BcdWireLength),
             0,
             {PacketProperty::uint16(DecimalsProperty, FileSizePlaces),
              PacketProperty::uint16(WidthProperty, FileSizePrecision)}},
            {"F_FILE", typeWord(TypeBytes, 4, Varying), 0, {PacketProperty::text(SubtypeProperty, "Binary")}},
            stringField("F_FILENAME", FileNameSize),
            stringField("F_TYPE", TypeSize),
            stringField("f_IP", IpSize),
            stringField("F_REMARK", RemarkSize)};
}

DataPacket UploadRecord::delta(std::int64_t archiveSize) const
{
    DataPacket packet;
    packet.fields = fields();
    packet.properties = {PacketProperty::uint32(DeltaProperty, 1)};
    PacketRow row;
    row.status = RowNew;
    row.values.emplace_back(fieldText(userName, UserNameSize));
    row.values.emplace_back(fieldText(clientPath, ClientPathSize));
    row.values.emplace_back(Bcd::fromCurrency(fileSize, FileSizePrecision, FileSizePlaces));
    // A delta carries an empty blob as null.
    if (archiveSize > 0)
        row.values.emplace_back(PacketValue::ExternalBlob{archiveSize});
    else
        row.values.emplace_back(PacketValue::Null{});
    row.values.emplace_back(fieldText(fileName, FileNameSize));
    row.values.emplace_back(fieldText(uploadType, TypeSize));
    row.values.emplace_back(fieldText(ip, IpSize));
    row.values.emplace_back(fieldText(remark, RemarkSize));
    packet.rows.push_back(std::move(row));
    return packet;
}

std::unique_ptr<SequenceSource> UploadRecord::deltaStream() const
{
    // Opened before the packet is written, so the size in the packet is
    // the size of the bytes that will be sent.
    auto archive = std::make_unique<QFile>(archivePath);
    if (!archive->open(QIODevice::ReadOnly))
        throw Exception(u"Cannot open file \""_s + archivePath + u"\". "_s + archive->errorString());
    const DataPacketWriter::Written written = DataPacketWriter::write(delta(archive->size()));

    auto stream = std::make_unique<SequenceSource>();
    stream->appendBytes(DbxVariant::byteArrayHeader(written.bytes.size() + written.externalBlobLength));
    if (written.externalBlobOffset < 0) {
        stream->appendBytes(written.bytes);
        return stream;
    }
    stream->appendBytes(written.bytes.left(written.externalBlobOffset));
    stream->appendFile(std::move(archive));
    stream->appendBytes(written.bytes.mid(written.externalBlobOffset));
    return stream;
}
