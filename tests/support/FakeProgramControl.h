/*
 * Counts requests to end, restart or hand over the program instead of carrying them out. restart()
 * and a successful handOver() both go through terminate(), so isTerminating() is true after
 * either.
 */
#pragma once

#include "platform/ProgramControl.h"

class FakeProgramControl final : public ProgramControl
{
public:
    // The tests drive the window themselves; no loop runs here.
    int exec() override { return 0; }
    void terminate() override { ++terminations; }
    bool isTerminating() const override { return terminations > 0; }
    void restart() override
    {
        ++restarts;
        terminate();
    }

    bool handOver(std::chrono::milliseconds) override
    {
        ++handOvers;
        if (newVersionStarts)
            terminate();
        return newVersionStarts;
    }

    int terminations = 0;
    int restarts = 0;
    int handOvers = 0;
    // Set to false to make handOver() fail: the attempt is still counted, but nothing terminates.
    bool newVersionStarts = true;
};
