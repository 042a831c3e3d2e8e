/*
 * Checks how raw error messages become the texts shown to the user. Every case passes one message
 * to ErrorTranslation::translate and compares the number of the rule that matched, whether a
 * reconnect is offered and the exact text. The table has at least one case for each rule from 1 to
 * 23, then cases where two rules fit and cases that differ only in letter case. A change to the
 * order or wording of the rules has to be matched here.
 */
#include "service/ErrorTranslation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row of the table: a message going in and the three results expected for it.
struct Case
{
    // Also becomes the test's name once spaces are turned into underscores, so "key violation"
    // runs as key_violation. GoogleTest accepts only ASCII letters, digits and underscores there
    // and wants each name once, so keep to letters, digits and spaces.
    const char *name;
    QString message;
    // Position in the ordered rules, counted from 1. The first rule that fits wins, and 23 takes
    // whatever no other rule does.
    int rule;
    // True for rules 16, 17, 19, 20 and 22, which concern a lost or unreachable server; their
    // texts also end in or contain the question whether to reconnect.
    bool reconnect;
    // Compared as a whole, so leading spaces and bare \r line ends count.
    QString text;
};

// The case's name, for the test list: the default printer would dump the
// struct's bytes, pointers included, which change from one run to the next.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class Translation : public ::testing::TestWithParam<Case>
{
};

// The rule number is checked besides the text, so a message caught by the wrong row is reported as
// such. The checks do not stop at the first mismatch, which shows all three results of a failing
// case together.
TEST_P(Translation, FollowsTheOrderedTable)
{
    const Case &c = GetParam();
    const ErrorTranslation::Message message = ErrorTranslation::translate(c.message);
    EXPECT_EQ(message.rule, c.rule);
    EXPECT_EQ(message.offersReconnect, c.reconnect);
    EXPECT_EQ(message.text, c.text);
}

// Stands both as the input of the catch-all case and as the tail of its expected text, which shows
// that the message, line break included, is passed on unchanged behind the prefix.
const QString Socket10061 = u"Socket Error # 10061\r\nConnection refused."_s;

// Some rules cut a part out of the message. Rule 2 takes F_NAME from between the quotes; rule 3
// keeps what stands between INI and FIM, or the whole message without those markers; rule 9 takes
// F_A, up to the comma, and leaves the place empty when no column is named. Rule 14 keeps what
// follows the first quote, in capitals: integ_12" on table "T" becomes INTEG_12" ON TABLE "T". In
// the ties, "missing database in System.ini" fits rules 3 and 18 and has to give 3. Matching
// ignores case, yet the quoted message keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Rules, Translation,
    ::testing::Values(
        Case{"date", u"'x' is not a valid date"_s, 1, false, u"日期格式错误!'x' is not a valid date"_s},
        Case{"required", u"Field 'F_NAME' must have a value"_s, 2, false, u"这个字段必须填入值 F_NAME."_s},
        Case{"INI markers", u"err INI配置错误FIM tail"_s, 3, false, u"配置错误"_s},
        Case{"INI without markers", u"Cannot open system.ini"_s, 3, false, u"Cannot open system.ini"_s},
        Case{"key violation", u"Key violation."_s, 4, false, u"关键字不能相同!Key violation."_s},
        Case{"input value", u"Input value 'x' is not valid"_s, 5, false,
             u"非法的输入值!Input value 'x' is not valid"_s},
        Case{"time", u"'25:00' is not a valid time"_s, 6, false,
             u"输入的不是一个有效的时间'25:00' is not a valid time"_s},
        Case{"apply updates", u"Erro ApplyUpdates 1"_s, 7, false, u"更新数据错误!Erro ApplyUpdates 1"_s},
        Case{"float", u"'1,5' is not a valid floating point value"_s, 8, false,
             u"1,5不是浮点型数据'1,5' is not a valid floating point value"_s},
        Case{"field value", u"Field value required for column F_A, row 2"_s, 9, false,
             u"F_A 必须要填入数据.Field value required for column F_A, row 2"_s},
        Case{"field value without column", u"Field value required, row 2"_s, 9, false,
             u" 必须要填入数据.Field value required, row 2"_s},
        Case{"duplicate", u"attempt to store duplicate value"_s, 10, false,
             u"输入了重复的值! attempt to store duplicate value"_s},
        Case{"foreign key", u"violation of FOREIGN KEY constraint"_s, 11, false,
             u"外键值错误, 另一表中没有该数据.violation of FOREIGN KEY constraint"_s},
        Case{"provider", u"Provider not exported: dspX"_s, 12, false, u"Provider not exported: dspX\r"_s},
        Case{
            "column unknown", u"SQL Server Error: Column unknown X"_s, 13, false,
            u"SQL Server Error: Column unknown X\r错误的列,请检查数据库是不是正确的,有可能是不同的数据库版本引起的!"_s},
        Case{"unique key", u"violation of PRIMARY or UNIQUE KEY constraint \"integ_12\" on table \"T\""_s, 14, false,
             u"该值不能重复:\r\nINTEG_12\" ON TABLE \"T\""_s},
        Case{"refresh", u"Must apply updates before refreshing data"_s, 15, false,
             u"刷新数据前请先保存更新!Must apply updates before refreshing data"_s},
        Case{"parent connection", u"ParentConnection is not assigned"_s, 16, true,
             u"数据库连接错误!ParentConnection is not assigned重新连接数据库吗?"_s},
        Case{"network request", u"Unable to complete network request to host \"srv\"."_s, 17, true,
             u"服务端 srv 连接错误.\r\r1\\有可能是您和服务端的网络不通\r\r2\\或者断开了连接.\r\r"
             u"3\\或者服务端没有安装数据库工具.\r\r重新连接数据库吗?\r\r"
             u"Unable to complete network request to host \"srv\"."_s},
        Case{"network request unquoted", u"Unable to complete network request to host"_s, 17, true,
             u"服务端  连接错误.\r\r1\\有可能是您和服务端的网络不通\r\r2\\或者断开了连接.\r\r"
             u"3\\或者服务端没有安装数据库工具.\r\r重新连接数据库吗?\r\rUnable to complete network request to host"_s},
        Case{"missing database", u"missing database name"_s, 18, false,
             u" 未指定数据库.\r 请检查system.ini是否存在或错误"_s},
        Case{"socket read", u"Error reading from socket"_s, 19, true,
             u"读取远程服务端错误.\r有可能是您和服务端的网络不通\r重新连接吗?\rError reading from socket"_s},
        Case{"windows socket", u"Windows socket error: (10054)"_s, 20, true,
             u" 系统通讯错误!\r有可能是您和服务端的网络不通\r重新连接吗?\rWindows socket error: (10054)"_s},
        Case{"timestamp", u"Could not parse SQL TimeStamp string"_s, 21, false,
             u"解析时间格式错误\rCould not parse SQL TimeStamp string"_s},
        Case{"rpc", u"The RPC server is unavailable"_s, 22, true,
             u" 服务端无效\r 有可能是您的网络不通\r重新连接吗?\rThe RPC server is unavailable"_s},
        Case{"anything else", Socket10061, 23, false, u"其它错误: \r"_s + Socket10061},
        // Ties: the earlier row wins.
        Case{"INI before missing database", u"missing database in System.ini"_s, 3, false,
             u"missing database in System.ini"_s},
        Case{"19 before 20", u"Windows socket error: error reading from socket"_s, 19, true,
             u"读取远程服务端错误.\r有可能是您和服务端的网络不通\r重新连接吗?\r"
             u"Windows socket error: error reading from socket"_s},
        // Case of ASCII letters is ignored, either way.
        Case{"lower case", u"windows socket error: reset"_s, 20, true,
             u" 系统通讯错误!\r有可能是您和服务端的网络不通\r重新连接吗?\rwindows socket error: reset"_s},
        Case{"upper case", u"'X' IS NOT A VALID DATE"_s, 1, false, u"日期格式错误!'X' IS NOT A VALID DATE"_s}),
    [](const auto &test) { return QString::fromLatin1(test.param.name).replace(u' ', u'_').toStdString(); });

} // namespace
