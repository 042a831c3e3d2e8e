#pragma once

#include <QString>

// The application's small dialogs: the message box, captioned "翎舟软件提示",
// and the one-line input box. Every user message goes through this
// interface, so logic can be tested without a person at the screen and run
// on a console without a window.
class AppMessageBox
{
public:
    enum class DefaultButton { Yes, No };

    virtual ~AppMessageBox() = default;

    // Information icon and an OK button (the flag value 64).
    virtual void information(const QString &text) = 0;
    // Question icon with Yes and No (36 with Yes as default, 292 with No);
    // true on Yes.
    virtual bool question(const QString &text, DefaultButton defaultButton) = 0;
    // An input box with OK and Cancel; the text typed, or empty on Cancel.
    virtual QString input(const QString &caption, const QString &prompt, const QString &defaultText) = 0;
};
