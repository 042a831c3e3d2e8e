/*
 * Answers now() with the machine's local time, read afresh each call.
 */
#pragma once

#include "program/ServiceClock.h"

class SystemClock final : public ServiceClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
