#pragma once

#include <QStringList>

class QWidget;

// The selectors of the style sheets set on `root` and its children that
// match no widget there: a rule whose selector names nobody is silently
// dropped by Qt, and the look it carried with it.
QStringList selectorsMatchingNoWidget(const QWidget &root);
