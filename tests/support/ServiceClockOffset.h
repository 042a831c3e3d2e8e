#pragma once

#include <QDate>
#include <QString>

#include <chrono>

// The stand-in's clock when it runs with --clock-offset-file: the system's
// clock moved on by the whole seconds the file holds, read at every call.
namespace ServiceClockOffset {

// Whole or not at all: the service reads the file at any moment.
void write(const QString &file, std::chrono::seconds offset);

// An offset that puts the service at noon of today, with that day. A test
// that counts a day's uploads keeps its one day on the service however
// near midnight it starts and however long it takes; the service's time is
// then no longer the client's, which such a test does not compare.
struct Noon
{
    std::chrono::seconds offset;
    QDate day;
};
Noon today();

} // namespace ServiceClockOffset
