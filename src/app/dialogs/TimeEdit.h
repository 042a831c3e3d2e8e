#pragma once

#include <QTimeEdit>

// A time editor that Tab leaves at once, as the dialog's tab order expects;
// QTimeEdit would first walk Tab through its hour, minute and second
// sections. The sections stay reachable with the arrow keys and the mouse.
class TimeEdit : public QTimeEdit
{
public:
    using QTimeEdit::QTimeEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
