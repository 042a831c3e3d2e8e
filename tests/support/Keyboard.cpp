/*
 * Turns text into the events a focused widget would receive, in order and synchronously; some
 * widget must have the focus already.
 */
#include "support/Keyboard.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

void Keyboard::type(const QString &text)
{
    for (const QChar character : text) {
        QWidget *focused = QApplication::focusWidget();
        // For "a:" this sends a plain click of a, then Shift down, the colon with the Shift
        // modifier, and Shift up.
        if (character == u':' || character.isUpper()) {
            QTest::keyPress(focused, Qt::Key_Shift);
            QTest::keyClick(focused, character.toLatin1(), Qt::ShiftModifier);
            QTest::keyRelease(focused, Qt::Key_Shift);
        } else if (character.unicode() < 0x80) {
            QTest::keyClick(focused, character.toLatin1());
        } else {
            QInputMethodEvent composed;
            composed.setCommitString(character);
            QApplication::sendEvent(focused, &composed);
        }
    }
}

void Keyboard::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}
