#include "DbxConnection.h"
#include "Exception.h"
#include "HostDirectory.h"
#include "RecordingMessageBox.h"
#include "ScriptedPeer.h"
#include "StandinService.h"
#include "TConnectionModule.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString failureOf(TConnectionModule &module)
{
    try {
        module.ReConnectDataBase();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

class ConnectionModule : public ::testing::Test
{
protected:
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
    module.DataModuleCreate();
    ASSERT_NE(module.ServiceConnection(), nullptr);
    EXPECT_TRUE(module.ServiceConnection()->isOpen());
    module.CloseServiceConnection();
    EXPECT_EQ(module.ServiceConnection(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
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
    for (const QString &address : {u"host:"_s, u":4101"_s, u"hostonly"_s}) {
        configure(u"Server="_s + address + u"\n"_s);
        EXPECT_EQ(failureOf(module), QString());
        EXPECT_EQ(messages.texts().back(), u"找不到响应的服务IP 请联系服务商"_s) << address.toStdString();
        EXPECT_EQ(module.ServiceConnection(), nullptr);
    }
}

TEST_F(ConnectionModule, ReportsFailuresWithTheDelphiClientsTexts)
{
    // A port nobody listens on: the peer closes at once and is gone.
    quint16 closedPort = 0;
    {
        ScriptedPeer gone([](ScriptedPeer::Connection &) {});
        closedPort = gone.port();
    }
    configure(u"Server=127.0.0.1:"_s + QString::number(closedPort) + u"\n"_s);
    EXPECT_EQ(failureOf(module), u"Socket Error # 10061\r\nConnection refused."_s);

    configure(u"Server=127.0.0.1:port\n"_s);
    EXPECT_EQ(failureOf(module), u"'port' is not a valid integer value"_s);

    configure(u"Server=no-such-host.invalid:4101\n"_s);
    EXPECT_EQ(failureOf(module), u"Socket Error # 11001\r\nHost not found."_s);
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

TEST_F(ConnectionModule, IsRefusedWithOtherConnectionCredentials)
{
    StandinService service;
    service.start();
    configure(u"Server="_s + service.address() + u"\n[DataSnap]\nUser_Name=someone\n"_s);
    EXPECT_EQ(failureOf(module),
              u"Remote error: Authentication manager rejected user credentials. "
              u"This may due to invalid combination of DS user name and password"_s);
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

} // namespace
