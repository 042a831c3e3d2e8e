// Data packets arrive from the backup service (the account record and the
// upload log): whatever the bytes, reading them must end in a value or a
// DataPacketError, never in a crash or a read out of bounds.
#include "service/MemTable.h"
#include "service/datapacket/DataPacketError.h"
#include "service/datapacket/DataPacketReader.h"
#include "service/datapacket/DataPacketXml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        DataPacketXml::write(DataPacketReader::read(bytes));
        const MemTable table = MemTable::fromPacket(bytes);
        for (int row = 0; row < table.rowCount(); ++row) {
            for (const QString &field : table.fieldNames()) {
                table.text(row, field);
                try {
                    table.currency(row, field);
                } catch (const Exception &) {
                }
            }
        }
    } catch (const Exception &) {
    }
    return 0;
}
