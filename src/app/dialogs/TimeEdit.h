#pragma once

#include <QTimeEdit>

// The dialog's time editor, as a person types into it: Tab leaves it at
// once, as the dialog's tab order expects (QTimeEdit would walk Tab through
// its hour, minute and second sections), and a typed "21:30:00" is
// 21:30:00. QTimeEdit moves to the next section both when one is full and
// at the separator typed after it, which would put "30" into the seconds.
// The sections stay reachable with the arrow keys, the mouse and a typed
// separator.
class TimeEdit : public QTimeEdit
{
public:
    using QTimeEdit::QTimeEdit;

    // The time as shown once the section being typed is taken in: "21:3"
    // typed is 21:03:00, not the text's "21:3:00".
    QString enteredText();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The last key filled a section and the editor moved on by itself.
    bool m_movedOnByTyping = false;
};
