/*
 * Puts a UTF-8 text stream on top of an unbuffered QFile for stdout or stderr.
 */
#include "platform/ConsoleStream.h"

#include <QFile>

#include <cstdio>

ConsoleStream::ConsoleStream(Channel channel)
{
    auto file = std::make_unique<QFile>();
    file->open(channel == Channel::Output ? stdout : stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_device = std::move(file);
    m_text.setDevice(m_device.get());
    m_text.setEncoding(QStringConverter::Utf8);
}

ConsoleStream::~ConsoleStream()
{
    // Text still buffered in m_text must go out while m_device exists.
    m_text.flush();
}
