// The DataSnap byte stream from a peer: messages, the rows inside their
// data arrays, and the variant streams inside the rows. Each decoder must
// end in a value or a protocol error, never in a crash.
#include "service/datasnap/DbxInput.h"
#include "service/datasnap/DbxJsonReader.h"
#include "service/datasnap/DbxProtocolError.h"
#include "service/datasnap/DbxRow.h"
#include "service/datasnap/DbxVariant.h"

#include <cstddef>
#include <cstdint>

namespace {

void decodeRow(const QByteArray &row)
{
    DbxRowReader reader(row);
    while (!reader.atEnd()) {
        const DbxField field = reader.next();
        for (const auto &decode : {
                 +[](const DbxField &f) { DbxValue::toInteger(f); },
                 +[](const DbxField &f) { DbxValue::toDateTime(f); },
                 +[](const DbxField &f) { DbxValue::toBoolean(f); },
                 +[](const DbxField &f) { DbxValue::decodeString(f.payload); },
                 +[](const DbxField &f) { DbxVariant::toByteArray(f.payload); },
             }) {
            try {
                decode(field);
            } catch (const Exception &) {
            }
        }
    }
}

void walk(const DbxJson &value)
{
    if (value.isData()) {
        try {
            decodeRow(value.toData().bytes);
        } catch (const Exception &) {
        }
    } else if (value.isArray()) {
        for (const DbxJson &item : value.toArray())
            walk(item);
    } else if (value.isObject()) {
        for (const auto &member : value.toObject())
            walk(member.second);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    DbxBufferInput input(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    try {
        while (!input.atEnd())
            walk(DbxJsonReader(input).readMessage());
    } catch (const Exception &) {
    }
    return 0;
}
