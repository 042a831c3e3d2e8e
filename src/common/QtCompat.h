#pragma once

// What the sources need of Qt that Qt 5.15 (the Windows build's Qt: the last
// one whose libraries load on Windows 7) spells differently from Qt 6.4 (the
// Linux build's). The rest of the code is written against Qt 6 and calls the
// functions below where the two differ; a Qt 5 build includes this header
// before every file (cmake/CommonConfig.cmake), so that the literals below
// exist wherever a file says `using namespace Qt::StringLiterals`.

// Stand-alone programs built without Qt (the tests' stand-in tools) see
// nothing of it.
#if __has_include(<QtGlobal>)

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTextStream>
#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)

using QLatin1StringView = QLatin1String;

// Qt 6.4's literals. They copy the text: Qt 5 changes a string that refers
// to raw data in place where it takes it as its own (QString::toLatin1()
// on a temporary), which would write into the program's constants.
namespace Qt {
inline namespace Literals {
inline namespace StringLiterals {

inline QString operator""_s(const char16_t *text, std::size_t size)
{
    return QString(reinterpret_cast<const QChar *>(text), static_cast<int>(size));
}

inline QByteArray operator""_ba(const char *text, std::size_t size)
{
    return QByteArray(text, static_cast<int>(size));
}

constexpr QLatin1String operator""_L1(const char *text, std::size_t size) noexcept
{
    return QLatin1String(text, static_cast<int>(size));
}

} // namespace StringLiterals
} // namespace Literals
} // namespace Qt

#endif

namespace QtCompat {

// Before the application object: Qt 6 always scales to the screen's DPI,
// Qt 5 only when asked.
inline void scaleToScreenDpi()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
}

// Opens a file that must not exist yet. Qt 6 creates it with permissions
// (on Windows an access list of the owner alone); Qt 5 can only set them
// once it exists, and on Windows only the read-only attribute.
inline bool openNewFile(QFile &file, QIODevice::OpenMode mode, QFileDevice::Permissions permissions)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return file.open(mode | QIODevice::NewOnly) && file.setPermissions(permissions);
#else
    return file.open(mode | QIODevice::NewOnly, permissions);
#endif
}

// The stream writes UTF-16LE without a byte order mark (a Windows console's
// wide characters).
inline void writeUtf16LittleEndian(QTextStream &stream)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-16LE");
#else
    stream.setEncoding(QStringConverter::Utf16LE);
#endif
    stream.setGenerateByteOrderMark(false);
}

} // namespace QtCompat

#endif
