#pragma once

#include "AppMessageBox.h"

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

    void setNextAnswer(bool yes) { m_answers.push_back(yes); }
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
    std::deque<bool> m_answers;
};
