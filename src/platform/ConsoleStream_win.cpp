#include "platform/ConsoleStream.h"

#include "common/QtCompat.h"

#include <QByteArray>

#include <windows.h>

namespace {

// Takes the stream's text as UTF-16 and hands it on as the handle wants it.
class ConsoleDevice : public QIODevice
{
public:
    explicit ConsoleDevice(HANDLE handle)
        : m_handle(handle)
    {
        DWORD mode = 0;
        // GetConsoleMode succeeds only on a console handle, so its failure marks a pipe or file.
        m_console = ::GetConsoleMode(handle, &mode) != 0;
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        const auto *text = reinterpret_cast<const wchar_t *>(data);
        // size counts bytes and a UTF-16 unit takes two: 10 bytes give a length of 5.
        const int length = static_cast<int>(size / 2);
        if (m_console) {
            DWORD written = 0;
            return ::WriteConsoleW(m_handle, text, length, &written, nullptr) ? size : -1;
        }
        // The first call only measures; the second fills a buffer of exactly that size.
        const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
        QByteArray ansi(bytes, Qt::Uninitialized);
        ::WideCharToMultiByte(CP_ACP, 0, text, length, ansi.data(), bytes, nullptr, nullptr);
        DWORD written = 0;
        return ::WriteFile(m_handle, ansi.constData(), static_cast<DWORD>(ansi.size()), &written, nullptr) ? size : -1;
    }

private:
    HANDLE m_handle;
    bool m_console = false;
};

} // namespace

ConsoleStream::ConsoleStream(Channel channel)
    : m_device(std::make_unique<ConsoleDevice>(
        ::GetStdHandle(channel == Channel::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE)))
{
    m_text.setDevice(m_device.get());
    QtCompat::writeUtf16LittleEndian(m_text);
}

ConsoleStream::~ConsoleStream()
{
    m_text.flush();
}
