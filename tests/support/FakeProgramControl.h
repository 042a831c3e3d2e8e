#pragma once

#include "ProgramControl.h"

class FakeProgramControl final : public ProgramControl
{
public:
    void terminate() override { ++terminations; }
    bool isTerminating() const override { return terminations > 0; }
    void restart() override
    {
        ++restarts;
        terminate();
    }

    int terminations = 0;
    int restarts = 0;
};
