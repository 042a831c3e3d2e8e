#pragma once

#include <QIODevice>
#include <QTextStream>

#include <memory>

// The program's standard output or error as text that whoever reads it can
// read: on Linux UTF-8; on Windows a console is written through its wide
// API (a Chinese console shows UTF-8 bytes garbled), and a pipe or file
// gets the ANSI code page's bytes, as Windows programs write them.
class ConsoleStream
{
public:
    enum class Channel { Output, Error };

    explicit ConsoleStream(Channel channel);
    ~ConsoleStream();
    ConsoleStream(const ConsoleStream &) = delete;
    ConsoleStream &operator=(const ConsoleStream &) = delete;

    QTextStream &text() { return m_text; }

private:
    std::unique_ptr<QIODevice> m_device;
    QTextStream m_text;
};
