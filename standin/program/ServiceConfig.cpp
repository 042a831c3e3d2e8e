/*
 * Builds a service's configuration from its data directory: load() makes the path absolute,
 * creates the directory, reads service.ini over the defaults, and last checks the database against
 * the stored archives. The path methods derive their results from dataDirectory, so that field
 * must be set before they are called.
 */
#include "program/ServiceConfig.h"

#include "common/Exception.h"
#include "platform/IniFile.h"

#include "stores/PrivateFiles.h"

#include <QDir>
#include <QFile>

#include <type_traits>

using namespace Qt::StringLiterals;

QString ServiceConfig::databasePath() const
{
    return QDir(dataDirectory).filePath(u"service.db"_s);
}

QString ServiceConfig::archiveDirectory() const
{
    return QDir(dataDirectory).filePath(u"archives"_s);
}

QString ServiceConfig::downloadDirectory() const
{
    return QDir(dataDirectory).filePath(u"down"_s);
}

namespace {

void refuseAnEmptiedDatabase(const ServiceConfig &config)
{
    // With no archives there is nothing to lose, so a new service may start without a database.
    if (QDir(config.archiveDirectory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        return;
    QFile database(config.databasePath());
    // The header is 15 characters and a zero byte; the explicit length keeps that zero in the
    // comparison. A shorter file yields fewer bytes and does not match.
    const bool sqlite = database.open(QIODevice::ReadOnly) && database.read(16) == QByteArray("SQLite format 3", 16);
    if (!sqlite) {
        throw Exception(u"The service database "_s + config.databasePath()
                        + u" is missing, empty or no SQLite file, while "_s + config.archiveDirectory()
                        + u" holds archives: put back service.db from a backup; nothing was changed"_s);
    }
}

} // namespace

ServiceConfig ServiceConfig::load(const QString &dataDirectory)
{
    const QString directory = QDir::cleanPath(QDir(dataDirectory).absolutePath());
    if (!PrivateFiles::makeDirectory(directory))
        throw Exception(u"Cannot create the data directory "_s + directory);
    const IniFile ini(QDir(directory).filePath(u"service.ini"_s));
    // The defaults are the credentials and key the client is built with.
    ServiceConfig config{directory, ini.readString(u"DataSnap"_s, u"User_Name"_s, u"C3E19F0D62B7A854"_s),
                         ini.readString(u"DataSnap"_s, u"Password"_s, u"5C6E8CBDD55979E3266FF4ADADDA62C3"_s),
                         ini.readString(u"Cipher"_s, u"Key"_s, u"quilt"_s)};
    const int deadline = ini.readInteger(u"Limits"_s, u"SignInDeadline"_s, 0);
    if (deadline > 0)
        config.signInDeadline = std::chrono::milliseconds(deadline);
    // A value that is missing, zero or negative keeps the default.
    const auto positive = [&ini](const QString &key, auto &value, std::int64_t unit) {
        const int read = ini.readInteger(u"Limits"_s, key, 0);
        // The unit is 64 bits wide, so the product is too: a FreeSpaceMargin of 4096 becomes
        // 4294967296 bytes, more than an int holds.
        if (read > 0)
            value = static_cast<std::remove_reference_t<decltype(value)>>(read * unit);
    };
    positive(u"UploadFloorRate"_s, config.uploadFloorRate, 1);
    positive(u"FreeSpaceMargin"_s, config.freeSpaceMargin, 1024 * 1024);
    positive(u"ConnectionsPerAccount"_s, config.connectionsPerAccount, 1);
    positive(u"SignedInPerAddress"_s, config.signedInPerAddress, 1);
    // Zero is a valid grace, so -1 stands for a missing value here, unlike the limits above.
    const int grace = ini.readInteger(u"Limits"_s, u"UploadGrace"_s, -1);
    if (grace >= 0)
        config.uploadGrace = std::chrono::milliseconds(grace);
    refuseAnEmptiedDatabase(config);
    return config;
}
