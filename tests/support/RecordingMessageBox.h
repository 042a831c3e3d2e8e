#pragma once

#include "platform/AppMessageBox.h"

#include <QStringList>

#include <deque>

// Records every message instead of showing it; questions take the answers
// given in advance, and No when none is left.
class RecordingMessageBox final : public AppMessageBox
{
public:
    struct Shown
    {
        bool isQuestion;
        QString text;
        DefaultButton defaultButton;
    };

    void information(const QString &text) override { m_shown.push_back({false, text, DefaultButton::Yes}); }

    bool question(const QString &text, DefaultButton defaultButton) override
    {
        m_shown.push_back({true, text, defaultButton});
        if (m_answers.empty())
            return false;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    // Input boxes take the texts given in advance, and Cancel (an empty
    // text) when none is left.
    QString input(const QString &caption, const QString &prompt, const QString &defaultText) override
    {
        m_inputs.push_back({caption, prompt, defaultText});
        if (m_typed.empty())
            return {};
        const QString typed = m_typed.front();
        m_typed.pop_front();
        return typed;
    }

    struct Prompted
    {
        QString caption;
        QString prompt;
        QString defaultText;
    };
    const std::vector<Prompted> &inputs() const { return m_inputs; }

    void setNextAnswer(bool yes) { m_answers.push_back(yes); }
    void setNextInput(const QString &typed) { m_typed.push_back(typed); }
    const std::vector<Shown> &shown() const { return m_shown; }

    QStringList texts() const
    {
        QStringList result;
        for (const Shown &message : m_shown)
            result.append(message.text);
        return result;
    }

private:
    std::vector<Shown> m_shown;
    std::vector<Prompted> m_inputs;
    std::deque<bool> m_answers;
    std::deque<QString> m_typed;
};
