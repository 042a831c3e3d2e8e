#pragma once

#include <QString>
#include <QStringList>

// The stand-in backup service of this run: the Linux program, started by
// scripts/windows with the account demo (password demo123, 50 MB, customer
// 翎舟示范超市) before the Windows tests run under Wine. A Windows program
// under Wine cannot start a Linux one and read its output, so the tests
// find it through the environment; its data directory is reached through
// Wine's Z: drive.
namespace LinuxStandin {

// "127.0.0.1:PORT" of its DataSnap side; empty when no service was started.
QString address();
// "http://127.0.0.1:PORT" of its HTTP side.
QString httpBase();
// The archives the service stored for account, oldest first.
QStringList storedArchives(const QString &account);
QString archivePath(const QString &account, const QString &archive);
// Its /down/ directory, where the web side serves files from.
QString downloadDirectory();
// A directory the Linux side reads after the run (archives to check with
// 7zz, the files they must hold).
QString outputDirectory();

} // namespace LinuxStandin
