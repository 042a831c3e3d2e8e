#pragma once

#include <QString>

// A person at the keyboard: keys go to whichever control has the focus
// when they are pressed, so a key that moves the focus sends the next ones
// elsewhere.
namespace Keyboard {

// Key by key. A colon or a capital is Shift and a key, as a keyboard sends
// them; Chinese comes from an input method, which commits whole characters.
void type(const QString &text);
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace Keyboard
