/*
 * Makes one server call from the command line. The address comes from the --server text or the
 * stored setting, a sign-in precedes the call on the same connection unless the method is exempt,
 * and the prepared command's parameter list then decides how many arguments are wanted and how
 * each is sent. After execution the same list is walked again to print what came back. Bad
 * arguments are found before execute(), so a call with exit code 2 has run no requested method.
 */
#include "tool/ServiceCall.h"

#include "common/Exception.h"
#include "platform/WorkstationId.h"

#include "settings/TAppInfo.h"

#include "service/ServiceAddress.h"
#include "service/TClientRuleClient.h"
#include "service/datapacket/DataPacketReader.h"
#include "service/datapacket/DataPacketXml.h"
#include "service/datasnap/DbxCommand.h"
#include "service/datasnap/DbxConnection.h"
#include "service/datasnap/DbxVariant.h"
#include "service/datasnap/StreamSource.h"

#include "tool/FileBytes.h"

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// True only when the name differs from both exempt methods. The comparison ignores case, so
// "tclientrule.checkuser" is called without a sign-in too.
bool needsSignIn(const QString &method)
{
    return method.compare(u"TClientRule.CheckUser"_s, Qt::CaseInsensitive) != 0
        && method.compare(u"TClientRule.GetCurDateTime"_s, Qt::CaseInsensitive) != 0;
}

bool isInput(DbxDirection direction)
{
    return direction == DbxDirection::In || direction == DbxDirection::InOut;
}

// Picks the getter by the parameter's declared type, so ordinal must be a valid index into the
// command's parameters. A type without a case gives a text with its number instead of an error,
// and the remaining outputs are still printed.
QString outputText(const DbxCommand &command, int ordinal)
{
    switch (command.parameters()[static_cast<std::size_t>(ordinal)].type) {
    case DbxDataType::WideString:
        return command.getString(ordinal);
    case DbxDataType::Int32:
        return QString::number(command.getInt32(ordinal));
    case DbxDataType::Boolean:
        return command.getBoolean(ordinal) ? u"true"_s : u"false"_s;
    case DbxDataType::DateTime:
        return command.getDateTime(ordinal).toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    // A variant without a value prints as null; one with a value is read as a data packet and
    // shown as XML.
    case DbxDataType::Variant: {
        const std::optional<QByteArray> packet = command.getVariant(ordinal);
        return packet ? QString::fromUtf8(DataPacketXml::write(DataPacketReader::read(*packet))) : u"null"_s;
    }
    default:
        return u"(a value of type "_s + QString::number(static_cast<int>(command.parameters()[ordinal].type)) + u')';
    }
}

} // namespace

ServiceCall::ServiceCall(QTextStream &out, QTextStream &err, QString programFile)
    : m_out(out)
    , m_err(err)
    , m_programFile(std::move(programFile))
{
}

int ServiceCall::run(const QString &method, const QStringList &arguments, const QString &server)
{
    const TAppInfo settings(m_programFile);
    const std::optional<ServiceAddress> address
        = ServiceAddress::parse(server.isEmpty() ? settings.ServerAddress() : server);
    if (!address) {
        m_err << "no service address: give --server HOST:PORT" << Qt::endl;
        return 2;
    }
    try {
        DbxConnection connection(address->connectionSettings(settings));
        // The sign-in uses the connection that the command below is created on. A refusal ends
        // here with code 1, before the method is prepared.
        if (needsSignIn(method)) {
            QString message;
            int status = 0;
            QDateTime date;
            if (!TClientRuleClient(&connection)
                     .CheckUser(settings.LoginName(), settings.LogoinPassword(), WorkstationId::current(), message,
                                status, date)) {
                m_err << "sign-in refused (status " << status << "): " << message << Qt::endl;
                return 1;
            }
        }
        DbxCommand command(connection, method);
        command.prepare();
        // Owns the packet sources until execute() has run, since setStream is handed a reference
        // to each. Holding them by pointer keeps those references valid when the vector grows.
        std::vector<std::unique_ptr<ByteArraySource>> streams;
        // Counts the arguments used, apart from the ordinal, because output parameters take none.
        // With parameters In, Out, In and arguments a and b, ordinal 0 takes a, ordinal 2 takes b,
        // and next ends at 2.
        int next = 0;
        for (int ordinal = 0; ordinal < static_cast<int>(command.parameters().size()); ++ordinal) {
            const DbxConnection::Parameter &parameter = command.parameters()[static_cast<std::size_t>(ordinal)];
            if (!isInput(parameter.direction))
                continue;
            if (next >= arguments.size()) {
                m_err << method << " needs an argument for " << parameter.name << Qt::endl;
                return 2;
            }
            const QString &argument = arguments[next++];
            // The @ has its file meaning only for a variant parameter; for another type, text such
            // as "@home" is sent as it stands. A variant without the @ is passed on as a string.
            if (parameter.type == DbxDataType::Variant && argument.startsWith(u'@')) {
                streams.push_back(
                    std::make_unique<ByteArraySource>(DbxVariant::fromByteArray(fileBytes(argument.mid(1)))));
                command.setStream(ordinal, *streams.back());
            } else {
                command.setString(ordinal, argument);
            }
        }
        // Too few arguments already returned inside the loop, so a difference here means too many.
        // By now next equals the number of input parameters, which is why the message can quote
        // it.
        if (next != arguments.size()) {
            m_err << method << " takes " << next << " arguments" << Qt::endl;
            return 2;
        }
        command.execute();
        for (int ordinal = 0; ordinal < static_cast<int>(command.parameters().size()); ++ordinal) {
            const DbxConnection::Parameter &parameter = command.parameters()[static_cast<std::size_t>(ordinal)];
            // An InOut parameter took an argument above and is printed here as well; plain inputs
            // are skipped.
            if (!isInput(parameter.direction) || parameter.direction == DbxDirection::InOut) {
                const QString name = parameter.direction == DbxDirection::Return ? u"result"_s : parameter.name;
                m_out << name << " = " << outputText(command, ordinal) << Qt::endl;
            }
        }
        return 0;
    } catch (const Exception &error) {
        m_err << error.message() << Qt::endl;
        return 1;
    }
}
