#pragma once

#include <QByteArray>

// Cuts a reply into packets of the negotiated size, numbering them as a
// server does across the whole connection.
class TdsPacketWriter
{
public:
    QByteArray frame(quint8 type, const QByteArray &payload);

private:
    QByteArray packet(quint8 type, const QByteArray &chunk, bool last);

    quint8 m_packetId = 1;
};
