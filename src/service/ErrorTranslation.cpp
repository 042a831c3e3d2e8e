/*
 * Finds the first table pattern contained in a message and builds the user's text for that rule.
 * translate() compares upper-cased copies, then gives textOf() the rule number with both the
 * original and the upper-cased message. Rule numbers are table positions plus one, so inserting or
 * moving a row in Rules means renumbering the cases in textOf().
 */
#include "service/ErrorTranslation.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Changes only a to z, so the result keeps the length and positions of the text; full Unicode
// upper-casing could lengthen it, as ß becomes SS.
QString asciiUpper(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return upper;
}

// The text strictly between the first two occurrences of quote; empty when
// there are fewer than two.
QString quoted(const QString &message, QChar quote)
{
    const qsizetype first = message.indexOf(quote);
    const qsizetype second = first < 0 ? -1 : message.indexOf(quote, first + 1);
    return second < 0 ? QString() : message.mid(first + 1, second - first - 1);
}

// The text after the first `start` up to the first `end` of the message;
// nullopt-like empty-and-false when the markers are missing or out of order.
bool between(const QString &message, const QString &start, const QString &end, QString &found)
{
    const qsizetype from = message.indexOf(start);
    const qsizetype to = message.indexOf(end);
    // Also covers a missing end marker, where to is -1.
    if (from < 0 || to < from + start.size())
        return false;
    found = message.mid(from + start.size(), to - from - start.size());
    return true;
}

struct Rule
{
    QString pattern;
    bool offersReconnect;
};

// The table's patterns in their order; rule 23 matches everything else.
const std::array<Rule, 22> Rules{{
    {u"is not a valid date"_s, false},
    {u"must have a value"_s, false},
    {u"INI"_s, false},
    {u"key violation"_s, false},
    {u"Input value"_s, false},
    {u"is not a valid time"_s, false},
    {u"Erro ApplyUpdates"_s, false},
    {u"is not a valid float"_s, false},
    {u"field value required"_s, false},
    {u"ATTEMPT TO STORE DUPLICATE VALUE"_s, false},
    {u"FOREIGN KEY"_s, false},
    {u"Provider not exported:"_s, false},
    {u"SQL Server Error: Column unknown"_s, false},
    {u"VIOLATION OF PRIMARY OR UNIQUE KEY CONSTRAINT"_s, false},
    {u"MUST APPLY UPDATES BEFORE REFRESHING DATA"_s, false},
    {u"PARENTCONNECTION IS NOT ASSIGNED"_s, true},
    {u"Unable to complete network request to host"_s, true},
    {u"missing database"_s, false},
    {u"ERROR READING FROM SOCKET"_s, true},
    {u"WINDOWS SOCKET ERROR:"_s, true},
    {u"COULD NOT PARSE SQL TIMESTAMP STRING"_s, false},
    {u"THE RPC SERVER IS UNAVAILABLE"_s, true},
}};

QString textOf(int rule, const QString &m, const QString &upper)
{
    switch (rule) {
    case 1:
        return u"日期格式错误!"_s + m;
    case 2:
        return u"这个字段必须填入值 "_s + quoted(m, u'\'') + u'.';
    case 3: {
        // Without its markers the rule would show a fragment; show it all.
        QString inner;
        // The rule is chosen in any case, but these markers count only in capitals: a message with
        // "definition" lands here and is shown whole, while "INIabcFIM" gives "abc".
        return between(m, u"INI"_s, u"FIM"_s, inner) ? inner : m;
    }
    case 4:
        return u"关键字不能相同!"_s + m;
    case 5:
        return u"非法的输入值!"_s + m;
    case 6:
        return u"输入的不是一个有效的时间"_s + m;
    case 7:
        return u"更新数据错误!"_s + m;
    case 8:
        return quoted(m, u'\'') + u"不是浮点型数据"_s + m;
    case 9: {
        QString column;
        // The result may be ignored: without the markers column stays empty and the full message
        // still follows.
        between(m, u"column "_s, u","_s, column);
        return column + u" 必须要填入数据."_s + m;
    }
    case 10:
        return u"输入了重复的值! "_s + m;
    case 11:
        return u"外键值错误, 另一表中没有该数据."_s + m;
    case 12:
        return m + u'\r';
    case 13:
        return m + u"\r错误的列,请检查数据库是不是正确的,有可能是不同的数据库版本引起的!"_s;
    case 14: {
        const QString pattern = Rules[13].pattern;
        // Cuts from the upper-cased copy, where the pattern is sure to be found. The 2 skips the
        // blank and the opening quote: after CONSTRAINT "PK_A" ON TABLE the text starts at PK_A.
        // At most 100 characters are shown.
        return u"该值不能重复:\r\n"_s + upper.mid(upper.indexOf(pattern) + pattern.size() + 2, 100);
    }
    case 15:
        return u"刷新数据前请先保存更新!"_s + m;
    case 16:
        return u"数据库连接错误!"_s + m + u"重新连接数据库吗?"_s;
    case 17:
        return u"服务端 "_s + quoted(m, u'"')
            + u" 连接错误.\r\r1\\有可能是您和服务端的网络不通\r\r"
              u"2\\或者断开了连接.\r\r3\\或者服务端没有安装数据库工具.\r\r"
              u"重新连接数据库吗?\r\r"_s
            + m;
    case 18:
        // The original message is left out here.
        return u" 未指定数据库.\r 请检查system.ini是否存在或错误"_s;
    case 19:
        return u"读取远程服务端错误.\r有可能是您和服务端的网络不通\r重新连接吗?\r"_s + m;
    case 20:
        return u" 系统通讯错误!\r有可能是您和服务端的网络不通\r重新连接吗?\r"_s + m;
    case 21:
        return u"解析时间格式错误\r"_s + m;
    case 22:
        return u" 服务端无效\r 有可能是您的网络不通\r重新连接吗?\r"_s + m;
    default:
        return u"其它错误: \r"_s + m;
    }
}

} // namespace

ErrorTranslation::Message ErrorTranslation::translate(const QString &message)
{
    const QString upper = asciiUpper(message);
    for (std::size_t i = 0; i < Rules.size(); ++i) {
        // Order decides when several patterns fit: a message with both "INI" and "FOREIGN KEY"
        // gets rule 3, not 11.
        if (upper.contains(asciiUpper(Rules[i].pattern))) {
            const int rule = static_cast<int>(i) + 1;
            return {rule, Rules[i].offersReconnect, textOf(rule, message, upper)};
        }
    }
    // No case exists for 23, so textOf() takes its default branch, which keeps the whole message.
    return {23, false, textOf(23, message, upper)};
}
