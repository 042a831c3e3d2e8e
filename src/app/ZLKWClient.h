#pragma once

#include "ProgramState.h"

#include <QString>

class AppMessageBox;
class ProgramControl;
class SingleInstanceLock;

// The program entry: decides whether this copy of the client may run at
// all. Every refusal shows its text and ends the program with exit code 0.
class ZLKWClient
{
public:
    struct Seams
    {
        AppMessageBox &messages;
        ProgramControl &program;
        SingleInstanceLock &instanceLock;
        QString programFile;
    };

    explicit ZLKWClient(Seams seams);

    int run();
    // The checks before anything is connected; false when one refused.
    bool Admit();
    const ProgramState &state() const { return m_state; }

private:
    bool GuardSingleInstance();
    bool CheckPlacement();
    bool LocateDataBase();
    bool EnsureLogin();

    Seams m_seams;
    ProgramState m_state;
};
