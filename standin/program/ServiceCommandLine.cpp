/*
 * Parses the arguments, picks one mode and runs it to an exit code. run() handles parse errors and
 * help, dispatch() checks the combination of options and loads the configuration, and one method
 * per mode does the work, serving being what remains when no other mode is named. Failures reach
 * the error stream either as an Exception caught in run() or through fail() and usageError(),
 * whose result the modes return directly. The account and upload modes open the database for
 * themselves and close it when they end or sooner.
 */
#include "program/ServiceCommandLine.h"

#include "common/AnsiCodePage.h"
#include "common/Exception.h"

#include "connection/BackupServer.h"
#include "http/HttpServer.h"
#include "program/OffsetFileClock.h"
#include "program/ServiceLog.h"
#include "program/SystemClock.h"
#include "stores/AccountStore.h"
#include "stores/ArchiveStore.h"
#include "stores/ServiceDatabase.h"
#include "stores/UploadLog.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The widths of the account record's text fields, in code-page bytes.
constexpr int NameWidth = 20;
constexpr int ClientNameWidth = 100;

const QString Usage = u"usage: zlkw-backup-service --data DIR [--listen HOST:PORT] [--http HOST:PORT]\n"
                      u"       zlkw-backup-service --data DIR --add-account NAME --limit MB "
                      u"--client-name TEXT [--expires YYYY-MM-DD]   (the password on standard input)\n"
                      u"       zlkw-backup-service --data DIR --list-accounts\n"
                      u"       zlkw-backup-service --data DIR --remove-account NAME\n"
                      u"       zlkw-backup-service --data DIR --list-uploads NAME\n"
                      u"       zlkw-backup-service --data DIR --export NAME FILE TO-DIR\n"
                      u"       zlkw-backup-service --help"_s;

const QCommandLineOption DataOption(u"data"_s, u"The service's data directory."_s, u"DIR"_s);
// The default makes parser.value() return an address even when the option is not given. HttpOption
// has none, so dispatch() has to ask isSet() for it.
const QCommandLineOption ListenOption(u"listen"_s, u"Address to listen on; port 0 picks a free one."_s, u"HOST:PORT"_s,
                                      u"127.0.0.1:4101"_s);
const QCommandLineOption HttpOption(u"http"_s, u"Also serve the download files over HTTP; port 0 picks a free one."_s,
                                    u"HOST:PORT"_s);
const QCommandLineOption AddOption(u"add-account"_s, u"Add or replace an account."_s, u"NAME"_s);
const QCommandLineOption LimitOption(u"limit"_s, u"Largest archive in megabytes (two decimals)."_s, u"MB"_s);
const QCommandLineOption ClientNameOption(u"client-name"_s, u"Customer name shown in the log."_s, u"TEXT"_s);
const QCommandLineOption ExpiresOption(u"expires"_s, u"Last day the account may sign in."_s, u"YYYY-MM-DD"_s);
const QCommandLineOption ListOption(u"list-accounts"_s, u"List the accounts."_s);
const QCommandLineOption RemoveOption(u"remove-account"_s, u"Remove an account."_s, u"NAME"_s);
const QCommandLineOption ListUploadsOption(u"list-uploads"_s, u"List an account's stored archives."_s, u"NAME"_s);
const QCommandLineOption HelpOption(QStringList{u"h"_s, u"help"_s}, u"Print the usage."_s);
const QCommandLineOption ExportOption(u"export"_s, u"Copy one of an account's archives out."_s, u"NAME"_s);
const QCommandLineOption ClockOffsetOption(u"clock-offset-file"_s,
                                           u"Move the service's clock on by the seconds this file holds (for tests)."_s,
                                           u"FILE"_s);

// Text the account record can carry: representable in the code page and
// within the field's width.
void checkRecordText(const QString &what, const QString &text, int width)
{
    // A character the code page lacks does not survive the way there and back, which the
    // comparison detects. The width is measured in bytes, not characters: in a double-byte code
    // page a name of eleven two-byte characters takes 22 bytes and exceeds a width of 20.
    const QByteArray bytes = AnsiCodePage::fromUnicode(text);
    if (AnsiCodePage::toUnicode(bytes) != text || bytes.size() > width)
        throw Exception(what + u" must fit "_s + QString::number(width) + u" bytes of code page "_s
                        + QString::fromLatin1(AnsiCodePage::name()));
}

std::int64_t parseLimit(const QString &text)
{
    // At most nine digits before the point keep the product below within 64 bits: 999999999 times
    // 10,000 is just under ten to the thirteenth.
    static const QRegularExpression pattern(u"^(\\d{1,9})(?:\\.(\\d{1,2}))?$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw Exception(u"--limit must be megabytes with at most two decimals, not \""_s + text + u'"');
    // The limit is kept in ten-thousandths of a megabyte. The decimals are padded on the right to
    // four digits: "12.5" gives 120000 + 5000 = 125000, "12.05" gives 120000 + 500 = 120500, and
    // with no decimals the empty capture becomes "0000".
    return match.captured(1).toLongLong() * 10'000 + match.captured(2).leftJustified(4, u'0').toLongLong();
}

QString limitText(std::int64_t limitSize)
{
    // The way back from parseLimit(): 125000 prints as "12.50", while 120000 prints as "12.00" and
    // loses its last three characters to become "12".
    QString text = QString::number(static_cast<double>(limitSize) / 10'000, 'f', 2);
    if (text.endsWith(u".00"_s))
        text.chop(3);
    return text;
}

std::pair<QHostAddress, quint16> parseAddress(const QCommandLineOption &option, const QString &text)
{
    // The last colon separates the port, because an IPv6 address has colons of its own:
    // "[::1]:4101" splits into "[::1]" and "4101". The brackets then go, as QHostAddress takes the
    // bare address.
    const qsizetype colon = text.lastIndexOf(u':');
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool numeric = false;
    const uint port = text.mid(colon + 1).toUInt(&numeric);
    // QHostAddress parses numeric addresses and looks up no names, so "localhost" is translated by
    // hand and any other host name ends as a null address.
    const QHostAddress address = host == u"localhost"_s ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    // A missing colon is tested only here; until then the whole text has merely been tried as both
    // host and port. The upper bound must hold before the cast to 16 bits, which would otherwise
    // turn 65537 into port 1. Port 0 passes, as it asks for a free port.
    if (colon < 0 || !numeric || port > 0xFFFF || address.isNull())
        throw Exception(u"--"_s + option.names().front() + u" must be HOST:PORT with a numeric address, not \""_s + text
                        + u'"');
    return {address, static_cast<quint16>(port)};
}

QString hostText(const QHostAddress &address)
{
    // IPv6 addresses get their brackets back, so that the port printed after them stays
    // distinguishable and the text can be given to parseAddress() again.
    return address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
}

} // namespace

ServiceCommandLine::ServiceCommandLine(QTextStream &in, QTextStream &out, QTextStream &err,
                                       std::function<void()> waitForTermination)
    : m_in(in)
    , m_out(out)
    , m_err(err)
    , m_waitForTermination(std::move(waitForTermination))
{
}

int ServiceCommandLine::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({DataOption, ListenOption, HttpOption, AddOption, LimitOption, ClientNameOption, ExpiresOption,
                       ListOption, RemoveOption, ListUploadsOption, ExportOption, ClockOffsetOption, HelpOption});
    parser.addPositionalArgument(u"PASSWORD"_s,
                                 u"The new account's password (with --add-account; better on "
                                 u"standard input)."_s);
    parser.addPositionalArgument(u"FILE TO-DIR"_s, u"The archive and where it goes (with --export)."_s);
    // parse() reports an error by its result, where process() would end the program itself; this
    // way the message goes to m_err and the code returns to the caller.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help is answered before the other options are checked, so it works without --data.
    if (parser.isSet(HelpOption)) {
        m_out << Usage << Qt::endl;
        return 0;
    }
    // Only Exception is turned into a message and exit code 1 here; other exception types pass on
    // to the caller.
    try {
        return dispatch(parser);
    } catch (const Exception &error) {
        return fail(error.message());
    }
}

int ServiceCommandLine::dispatch(const QCommandLineParser &parser)
{
    // Counts the modes named, since two at once have no meaning: --list-accounts with
    // --remove-account gives 2 and is refused. Zero is valid and means serving.
    int modes = 0;
    for (const QCommandLineOption &mode : {AddOption, ListOption, RemoveOption, ListUploadsOption, ExportOption})
        modes += parser.isSet(mode) ? 1 : 0;
    const qsizetype positionals = parser.positionalArguments().size();
    // Adding an account takes at most one positional argument, the password; an export takes
    // exactly two, the file and its destination; the rest take none. exportArchive's at(0) and
    // at(1) below rely on this check.
    const bool fits = parser.isSet(AddOption) ? positionals <= 1
        : parser.isSet(ExportOption)          ? positionals == 2
                                              : positionals == 0;
    if (!parser.isSet(DataOption) || modes > 1 || !fits)
        return usageError(u"wrong arguments"_s);
    // Each mode goes through load() first, so even a listing creates a data directory that is not
    // there yet and is refused when archives lie beside an empty database.
    const ServiceConfig config = ServiceConfig::load(parser.value(DataOption));
    if (parser.isSet(AddOption))
        return addAccount(config, parser);
    if (parser.isSet(ListOption))
        return listAccounts(config);
    if (parser.isSet(RemoveOption))
        return removeAccount(config, parser.value(RemoveOption));
    if (parser.isSet(ListUploadsOption))
        return listUploads(config, parser.value(ListUploadsOption));
    if (parser.isSet(ExportOption)) {
        return exportArchive(config, parser.value(ExportOption), parser.positionalArguments().at(0),
                             parser.positionalArguments().at(1));
    }
    return serve(config, parser.value(ListenOption),
                 parser.isSet(HttpOption) ? std::optional(parser.value(HttpOption)) : std::nullopt,
                 parser.value(ClockOffsetOption));
}

int ServiceCommandLine::serve(const ServiceConfig &config, const QString &listen, const std::optional<QString> &http,
                              const QString &clockOffsetFile)
{
    // Both addresses are parsed before the servers are built, so a malformed one throws while
    // nothing is listening yet.
    const auto [address, port] = parseAddress(ListenOption, listen);
    const std::pair webAt = http ? parseAddress(HttpOption, *http) : std::pair<QHostAddress, quint16>();
    // Both servers share this one clock, so an offset file moves the time for both alike.
    const std::shared_ptr<ServiceClock> clock = clockOffsetFile.isEmpty()
        ? std::shared_ptr<ServiceClock>(std::make_shared<SystemClock>())
        : std::make_shared<OffsetFileClock>(clockOffsetFile);
    BackupServer server(config, clock);
    HttpServer web(config, clock);
    // Both bound before the first line: whoever reads it may use either.
    server.start(address, port);
    if (http)
        web.start(webAt.first, webAt.second);
    // The port is asked of the server rather than taken from the option, which may have been 0.
    // Qt::endl flushes, so that a process waiting for this line gets it before the wait below
    // blocks.
    m_out << u"listening on "_s << hostText(server.address()) << u':' << server.port() << u", storing in "_s
          << config.dataDirectory << Qt::endl;
    if (http)
        m_out << u"serving http on "_s << hostText(web.address()) << u':' << web.port() << Qt::endl;
    // The servers live on this stack frame, so this call must block for as long as the service is
    // to run; they are stopped before their destructors run.
    m_waitForTermination();
    web.stop();
    server.stop();
    return 0;
}

int ServiceCommandLine::addAccount(const ServiceConfig &config, const QCommandLineParser &parser)
{
    // The options are checked first, then the password is read, and the database is opened last. A
    // refusal on the way therefore leaves the stored accounts as they were, and a wrong option is
    // reported without waiting for input.
    Account account;
    account.name = parser.value(AddOption);
    if (!ArchiveStore::isPlainFileName(account.name))
        throw Exception(u"The account name must be usable as a folder name"_s);
    checkRecordText(u"The account name"_s, account.name, NameWidth);
    if (!parser.isSet(LimitOption) || !parser.isSet(ClientNameOption))
        return usageError(u"--add-account needs --limit and --client-name"_s);
    account.limitSize = parseLimit(parser.value(LimitOption));
    account.clientName = parser.value(ClientNameOption);
    checkRecordText(u"The client name"_s, account.clientName, ClientNameWidth);
    if (parser.isSet(ExpiresOption)) {
        account.expires = QDate::fromString(parser.value(ExpiresOption), Qt::ISODate);
        // fromString() gives an invalid date for text it cannot read, and listAccounts() shows an
        // invalid date as "never"; without this check a typing error would look like an account
        // with no last day.
        if (!account.expires.isValid())
            return fail(u"--expires must be a date YYYY-MM-DD"_s);
    }
    // The hash is derived from the cipher text of the password, not from the plain password. The
    // account's name and the configured key go into that text, so both must be settled before this
    // step.
    account.password = PasswordHash::derive(Account::loginCipherText(account.name, password(parser), config.cipherKey));
    ServiceDatabase database(config.databasePath());
    AccountStore(database).save(account);
    return 0;
}

// The first line of standard input; the argument, which every user of the
// machine can read in the process list, only with a warning.
QString ServiceCommandLine::password(const QCommandLineParser &parser)
{
    if (!parser.positionalArguments().isEmpty()) {
        m_err << u"zlkw-backup-service: warning: a password on the command line can be read by every user of this "
                 u"machine; give it on standard input instead"_s
              << Qt::endl;
        return parser.positionalArguments().front();
    }
    QString line = m_in.readLine();
    // A carriage return left at the end of the line would otherwise become part of the password.
    if (line.endsWith(u'\r'))
        line.chop(1);
    // Covers an empty first line as well as input that ends at once, for which readLine() returns
    // a null string.
    if (line.isEmpty())
        throw Exception(u"--add-account needs the password on standard input"_s);
    return line;
}

int ServiceCommandLine::listAccounts(const ServiceConfig &config)
{
    ServiceDatabase database(config.databasePath());
    for (const Account &account : AccountStore(database).all()) {
        // One line per account with tabs between name, client name, limit and last day; a limit of
        // 125000 appears as "12.50 MB".
        m_out << account.name << u'\t' << ServiceLog::escaped(account.clientName) << u'\t'
              << limitText(account.limitSize) << u" MB\t"_s
              << (account.expires.isValid() ? account.expires.toString(Qt::ISODate) : u"never"_s) << u'\n';
    }
    // The rows end in a plain line feed, so the stream is flushed once here instead of after each
    // row.
    m_out.flush();
    return 0;
}

int ServiceCommandLine::removeAccount(const ServiceConfig &config, const QString &name)
{
    ServiceDatabase database(config.databasePath());
    // A false result is reported as an unknown name, so a script can tell by the exit code that
    // nothing was removed.
    if (!AccountStore(database).remove(name))
        return fail(u"No account named "_s + name);
    return 0;
}

// The archives as the log records them, newest first: file name, bytes on
// disk (or "missing"), the time it was stored, the remark.
int ServiceCommandLine::listUploads(const ServiceConfig &config, const QString &name)
{
    ServiceDatabase database(config.databasePath());
    // The account is looked up first to tell an unknown name, which fails, from an account without
    // uploads, which prints nothing and returns 0.
    const std::optional<Account> account = AccountStore(database).find(name);
    if (!account)
        return fail(u"No account named "_s + name);
    for (const UploadLogEntry &entry : UploadLog(database).entriesOf(account->name)) {
        // The size comes from the file as it is now, not from the log's fileSize; a path that no
        // longer leads to a regular file shows as "missing".
        const QFileInfo file(entry.serverPath);
        m_out << ServiceLog::escaped(file.fileName()) << u'\t'
              << (file.isFile() ? QString::number(file.size()) : u"missing"_s) << u'\t'
              << entry.date.toString(u"yyyy-MM-dd HH:mm:ss"_s) << u'\t' << ServiceLog::escaped(entry.remark) << u'\n';
    }
    m_out.flush();
    return 0;
}

int ServiceCommandLine::exportArchive(const ServiceConfig &config, const QString &name, const QString &fileName,
                                      const QString &directory)
{
    // The account is declared outside the inner block so that the database object can end there;
    // it is not kept open during the copy, which may take long.
    std::optional<Account> account;
    {
        ServiceDatabase database(config.databasePath());
        account = AccountStore(database).find(name);
    }
    if (!account)
        return fail(u"No account named "_s + name);
    // Prints what exportTo() returns; an Exception from it goes to run() and becomes exit code 1.
    m_out << ArchiveStore(config.archiveDirectory()).exportTo(account->name, fileName, directory) << Qt::endl;
    return 0;
}

// Returns the exit code itself, so that a mode can report and leave in one statement.
int ServiceCommandLine::fail(const QString &message)
{
    m_err << u"zlkw-backup-service: "_s << message << Qt::endl;
    return 1;
}

// Like fail(), but for arguments that do not fit together: the usage follows the message.
int ServiceCommandLine::usageError(const QString &message)
{
    m_err << u"zlkw-backup-service: "_s << message << u'\n' << Usage << Qt::endl;
    return 1;
}
