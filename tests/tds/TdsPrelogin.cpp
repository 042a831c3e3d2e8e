/*
 * Builds the reply as a table of (token, offset, length) entries, a terminator, then the option
 * values in the same order.
 */
#include "tds/TdsPrelogin.h"

#include "tds/TdsConstants.h"
#include "tds/TdsWriter.h"

#include <utility>
#include <vector>

namespace {

constexpr quint16 OptionEntrySize = 5;
constexpr quint16 TerminatorSize = 1;
constexpr quint16 NoSubBuild = 0;

QByteArray versionOption()
{
    TdsWriter version;
    for (const quint8 part : tds::ProgramVersion)
        version.u8(part);
    version.u16(NoSubBuild);
    return version.data();
}

} // namespace

QByteArray TdsPrelogin::reply()
{
    const std::vector<std::pair<quint8, QByteArray>> options{
        {tds::PreloginVersion, versionOption()},
        {tds::PreloginEncryption, QByteArray(1, static_cast<char>(tds::EncryptionNotSupported))},
        {tds::PreloginInstance, QByteArray(1, static_cast<char>(tds::InstanceValid))},
        {tds::PreloginThreadId, QByteArray()},
        {tds::PreloginMars, QByteArray(1, static_cast<char>(tds::MarsOff))},
    };
    TdsWriter table;
    TdsWriter data;
    // Offsets count from the start of the reply, so the first value follows the table: 5 options *
    // 5 bytes + 1 terminator = 26.
    auto offset = static_cast<quint16>(options.size() * OptionEntrySize + TerminatorSize);
    for (const auto &[token, value] : options) {
        table.u8(token);
        table.u16BigEndian(offset);
        table.u16BigEndian(static_cast<quint16>(value.size()));
        data.bytes(value);
        // An empty value leaves the offset alone, so the thread id's entry has length 0 and the
        // same offset as the entry after it.
        offset = static_cast<quint16>(offset + value.size());
    }
    table.u8(tds::PreloginTerminator);
    table.bytes(data.data());
    return table.data();
}
