#pragma once

#include "platform/AppMessageBox.h"

// The one place that shows a QMessageBox or a QInputDialog.
class WidgetMessageBox final : public AppMessageBox
{
public:
    void information(const QString &text) override;
    bool question(const QString &text, DefaultButton defaultButton) override;
    QString input(const QString &caption, const QString &prompt, const QString &defaultText) override;
};
