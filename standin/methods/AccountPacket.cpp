#include "methods/AccountPacket.h"

#include "service/datapacket/DataPacketWriter.h"

#include "methods/ProviderFields.h"

namespace {

constexpr int UserNameWidth = 20;
constexpr int ClientNameWidth = 100;

} // namespace

QByteArray AccountPacket::write(const std::optional<Account> &account)
{
    DataPacket packet;
    packet.fields
        = {ProviderFields::text("f_username", UserNameWidth), ProviderFields::text("F_CLIENTNAME", ClientNameWidth),
           ProviderFields::bcd("F_LIMITSIZE", LimitPrecision, LimitPlaces)};
    if (account) {
        packet.rows.push_back({0,
                               {ProviderFields::textValue(account->name, UserNameWidth),
                                ProviderFields::textValue(account->clientName, ClientNameWidth),
                                Bcd::fromCurrency(account->limitSize, LimitPrecision, LimitPlaces)}});
    }
    return DataPacketWriter::write(packet).bytes;
}
