// An error that no code path handles, thrown while the event loop runs,
// reaches the application's error handler exactly once; the program goes on.
#include "common/Exception.h"

#include "app/ZLKWApplication.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ErrorHook, CatchesWhatEscapesAnEventHandler)
{
    QStringList handled;
    ZLKWApplication::setErrorHandler([&](const Exception &error) { handled.append(error.message()); });
    QTimer::singleShot(0, [] { throw Exception(u"Socket Error # 10054\r\nConnection reset by peer."_s); });
    QTimer::singleShot(0, [] { throw std::runtime_error("plain"); });
    // A silent stop is silent here too.
    QTimer::singleShot(0, [] { throw AbortException(); });
    QTimer::singleShot(20, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(handled, QStringList({u"Socket Error # 10054\r\nConnection reset by peer."_s, u"plain"_s}));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ZLKWApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
