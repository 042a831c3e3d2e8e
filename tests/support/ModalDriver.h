#pragma once

#include <QWidget>

#include <functional>

// Acts on the next modal window once it is shown, from inside its event
// loop, the way a person at the screen would.
void whenModalShown(std::function<void(QWidget *)> action);
