#pragma once

#include "AppMessageBox.h"

// The one place that shows a QMessageBox.
class WidgetMessageBox final : public AppMessageBox
{
public:
    void information(const QString &text) override;
    bool question(const QString &text, DefaultButton defaultButton) override;
};
