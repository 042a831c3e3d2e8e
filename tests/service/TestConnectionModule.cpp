#include "common/Exception.h"
#include "common/TQivSystem.h"

#include "settings/TAppInfo.h"
#include "settings/TQivAppInfo.h"
#include "settings/http/TInternetForm.h"

#include "service/ServiceAddress.h"
#include "service/TConnectionModule.h"
#include "service/datasnap/DbxConnection.h"

#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"
#include "support/RefusingPort.h"
#include "support/StandinService.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An empty result means only that nothing was thrown: a connection that opened and one quietly not
// attempted look the same, so callers check ServiceConnection() as well. Exceptions of other types
// pass through and fail the test.
QString failureOf(TConnectionModule &module)
{
    try {
        module.ReConnectDataBase();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

// Members are built in the order declared, so dir and messages have to stay above module, whose
// constructor takes both.
class ConnectionModule : public ::testing::Test
{
protected:
    // The text lands right after the [Server] header, so a caller sets keys of that section first
    // and may then open another section, as the credentials test does with [DataSnap].
    void configure(const QString &serverSection) { dir.writeUtf8(u"zlkw.ini"_s, u"[Server]\n"_s + serverSection); }

    HostDirectory dir;
    RecordingMessageBox messages;
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(ConnectionModule, ConnectsToTheConfiguredService)
{
    StandinService service;
    service.start();
    configure(u"Server="_s + service.address() + u"\n"_s);
    // Creating the data module is enough to open the connection; no ReConnectDataBase call is
    // needed here.
    module.DataModuleCreate();
    ASSERT_NE(module.ServiceConnection(), nullptr);
    EXPECT_TRUE(module.ServiceConnection()->isOpen());
    // Closing leaves a null pointer, not a closed connection object, so null is how the tests
    // recognise that there is no connection.
    module.CloseServiceConnection();
    EXPECT_EQ(module.ServiceConnection(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Unset, the limits are the connection's own defaults, which allow a reply
// what the message reader allows one data block; each can be set.
TEST_F(ConnectionModule, TakesTheConnectionsLimitsFromTheSettings)
{
    // Builds a new TAppInfo at each call, so one lambda sees first the defaults and then the
    // configured values. Nothing connects to the address; it only serves to get at the settings.
    const auto limits = [this] {
        return ServiceAddress{u"127.0.0.1"_s, u"4101"_s}.connectionSettings(TAppInfo(dir.programFile())).limits;
    };
    configure(QString());
    EXPECT_EQ(limits(), DbxSocket::Limits());
    EXPECT_EQ(limits().maxReplyBytes, DbxJsonReader::MaxDataLength);
    configure(u"ConnectTimeout=1\nReadTimeout=2\nRequestDeadline=3\nMaxReplyBytes=4\n"_s);
    // Four different values, so that two keys mixed up would show: the first three are
    // milliseconds, the last a count of bytes.
    EXPECT_EQ(limits(), (DbxSocket::Limits{1ms, 2ms, 3ms, 4}));
}

TEST_F(ConnectionModule, StaysClosedSilentlyWhenTheAddressIsEmpty)
{
    configure(u"Server=\n"_s);
    EXPECT_EQ(failureOf(module), QString());
    EXPECT_EQ(module.ServiceConnection(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ConnectionModule, AsksForTheProviderWhenHostOrPortIsMissing)
{
    // One address with an empty port, one with an empty host and one without a colon. The
    // complaint goes to the message box and nothing is thrown, hence the empty failure text.
    for (const QString &address : {u"host:"_s, u":4101"_s, u"hostonly"_s}) {
        configure(u"Server="_s + address + u"\n"_s);
        EXPECT_EQ(failureOf(module), QString());
        EXPECT_EQ(messages.texts().back(), u"找不到响应的服务IP 请联系服务商"_s) << address.toStdString();
        EXPECT_EQ(module.ServiceConnection(), nullptr);
    }
}

TEST_F(ConnectionModule, ReportsFailuresWithTheDelphiClientsTexts)
{
    configure(u"Server=127.0.0.1:"_s + QString::number(refusingPort()) + u"\n"_s);
    EXPECT_EQ(failureOf(module), u"Socket Error # 10061\r\nConnection refused."_s);

    // The port is converted only as text from the settings, so a word in its place surfaces as the
    // conversion's own error, quoting the word.
    configure(u"Server=127.0.0.1:port\n"_s);
    EXPECT_EQ(failureOf(module), u"'port' is not a valid integer value"_s);

    // The .invalid domain is reserved and never resolves. The expected texts carry Winsock's
    // numbers, 10061 for a refused connection and 11001 for an unknown host, whatever platform the
    // test runs on.
    configure(u"Server=no-such-host.invalid:4101\n"_s);
    EXPECT_EQ(failureOf(module), u"Socket Error # 11001\r\nHost not found."_s);
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

TEST_F(ConnectionModule, IsRefusedWithOtherConnectionCredentials)
{
    StandinService service;
    service.start();
    // The service is up and its address is right, so only the changed user name can cause the
    // refusal.
    configure(u"Server="_s + service.address() + u"\n[DataSnap]\nUser_Name=someone\n"_s);
    EXPECT_EQ(failureOf(module),
              u"Remote error: Authentication manager rejected user credentials. "
              u"This may due to invalid combination of DS user name and password"_s);
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

TEST_F(ConnectionModule, ShowsOneTranslatedMessagePerError)
{
    module.AppEventsException(Exception(u"'x' is not a valid date"_s));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_FALSE(messages.shown()[0].isQuestion);
    EXPECT_EQ(messages.shown()[0].text, u"日期格式错误!'x' is not a valid date"_s);
}

TEST_F(ConnectionModule, ReconnectsWhenTheUserSaysYes)
{
    StandinService service;
    service.start();
    configure(u"Server="_s + service.address() + u"\n"_s);
    dir.writeUtf8(u"System.ini"_s, u"[DataBase]\nFile=Data\\SHOP.FDB\n"_s);

    module.AppEventsException(Exception(u"Windows socket error: connection reset"_s));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].isQuestion);
    // With No as the default button, a user who just presses Enter does not start a reconnect.
    EXPECT_EQ(messages.shown()[0].defaultButton, AppMessageBox::DefaultButton::No);
    EXPECT_EQ(module.ServiceConnection(), nullptr) << "No leaves the connection as it was";

    messages.setNextAnswer(true);
    module.AppEventsException(Exception(u"Error reading from socket"_s));
    ASSERT_NE(module.ServiceConnection(), nullptr);
    EXPECT_EQ(TQivAppInfo(dir.programFile()).DataBaseFile(), u"Data\\SHOP.FDB"_s) << "the location is resolved again";
}

// The shop's own machine publishes its address again when the user agrees
// to reconnect, so the other machines find the database after a change.
TEST_F(ConnectionModule, PublishesTheShopsAddressOnReconnect)
{
    StandinService service;
    service.addAccount(u"shop01"_s, u"pw1"_s, u"50"_s, u"门店"_s);
    service.start(true);
    configure(u"Server="_s + service.address() + u"\n"_s);
    // ID, PWD and Path are expected enciphered in System.ini, so the test enciphers its plain
    // values before writing them.
    const auto enciphered = [](const QString &plain) { return TQivSystem().PowerEncry(plain, u"quilt"_s); };
    dir.writeUtf8(u"System.ini"_s,
                  u"[DataBase]\nType=2\nFile=Data\\SHOP.FDB\nFile1=/srv/shop.fdb\nID="_s + enciphered(u"shop01"_s)
                      + u"\nPWD="_s + enciphered(u"pw1"_s) + u"\nPath="_s + enciphered(service.httpBase()) + u"\n"_s);

    messages.setNextAnswer(true);
    module.AppEventsException(Exception(u"Error reading from socket"_s));
    ASSERT_NE(module.ServiceConnection(), nullptr);
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(TInternetForm().GetInternetIP(u"shop01"_s, u"pw1"_s, service.httpBase()), u"127.0.0.1:/srv/shop.fdb"_s);
}

TEST_F(ConnectionModule, TranslatesAFailedReconnectAgain)
{
    configure(u"Server=127.0.0.1:1\n"_s);
    messages.setNextAnswer(true);
    module.AppEventsException(Exception(u"The RPC server is unavailable"_s));
    // The first message is the question about the RPC error, the second the failure of the
    // reconnect it led to. That one falls to the catch-all translation, which offers no reconnect,
    // so a dead server does not keep the user in a loop of questions.
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[1], u"其它错误: \rSocket Error # 10061\r\nConnection refused."_s);
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

} // namespace
