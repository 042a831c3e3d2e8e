/*
 * Prints each message to the given stream with its line ends converted, and settles questions with
 * the answer fixed at construction, so only input() can wait for a person.
 */
#include "platform/ConsoleMessageBox.h"

#include <unistd.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A message's lines end with a bare carriage return; a console wants line feeds.
QString consoleText(QString text)
{
    // Pairs go first: replacing single carriage returns first would turn "\r\n" into two line
    // feeds.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

ConsoleMessageBox::ConsoleMessageBox(QTextStream &stream, bool answerYes)
    : m_stream(stream)
    , m_answerYes(answerYes)
{
}

void ConsoleMessageBox::information(const QString &text)
{
    m_stream << consoleText(text) << Qt::endl;
}

bool ConsoleMessageBox::question(const QString &text, DefaultButton defaultButton)
{
    Q_UNUSED(defaultButton)
    m_stream << consoleText(text) << (m_answerYes ? " [yes]" : " [no: give --yes to answer yes]") << Qt::endl;
    return m_answerYes;
}

QString ConsoleMessageBox::input(const QString &caption, const QString &prompt, const QString &defaultText)
{
    if (!isatty(STDIN_FILENO)) {
        m_stream << caption << u": "_s << consoleText(prompt) << u" [cancelled: no terminal]"_s << Qt::endl;
        return {};
    }
    m_stream << caption << u": "_s << consoleText(prompt) << u" ["_s << defaultText << u"] "_s << Qt::flush;
    QTextStream in(stdin);
    const QString answer = in.readLine();
    // A null line means the input has ended and cancels with a null string; an empty line, just
    // Enter, takes defaultText.
    if (answer.isNull())
        return {};
    return answer.isEmpty() ? defaultText : answer;
}
