#include "app/dialogs/TimeEdit.h"

#include <QKeyEvent>

#include <utility>

namespace {

bool isTab(const QKeyEvent &key)
{
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
        && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool isTypedSeparator(const QKeyEvent &key)
{
    const QString text = key.text();
    return text.size() == 1 && text.front().isPrint() && !text.front().isLetterOrNumber();
}

// Shift pressed on its way to ":" is a key of its own, and so are the
// other modifiers: none of them ends what was typed before.
bool isModifierAlone(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

bool isTypedDigit(const QKeyEvent &key)
{
    return key.text().size() == 1 && key.text().front().isDigit();
}

} // namespace

QString TimeEdit::enteredText()
{
    interpretText();
    return text();
}

// Tab reaches a widget through focusNextPrevChild() before its key handler;
// QTimeEdit moves between its sections there, and its key handler calls the
// same for a typed separator, which must stay in the box.
bool TimeEdit::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto &key = *static_cast<QKeyEvent *>(event);
        if (isTab(key)) {
            QWidget::focusNextPrevChild(key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QTimeEdit::event(event);
}

void TimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (isModifierAlone(*event)) {
        QTimeEdit::keyPressEvent(event);
        return;
    }
    const bool movedOn = std::exchange(m_movedOnByTyping, false);
    if (movedOn && isTypedSeparator(*event)) {
        event->accept();
        return;
    }
    const int section = currentSectionIndex();
    QTimeEdit::keyPressEvent(event);
    m_movedOnByTyping = isTypedDigit(*event) && currentSectionIndex() != section;
}

void TimeEdit::focusInEvent(QFocusEvent *event)
{
    m_movedOnByTyping = false;
    QTimeEdit::focusInEvent(event);
}

void TimeEdit::mousePressEvent(QMouseEvent *event)
{
    m_movedOnByTyping = false;
    QTimeEdit::mousePressEvent(event);
}
