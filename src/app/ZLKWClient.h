#pragma once

#include "settings/ProgramState.h"

#include "app/update/UpdateProbation.h"

#include <QString>

#include <memory>

class AppMessageBox;
class Clock;
class ProgramControl;
class SingleInstanceLock;
class TConnectionModule;
class TMainForm;

// The program entry: decides whether this copy of the client may run at
// all, signs in to the backup service and opens the main window. Every
// refusal shows its text and ends the program with exit code 0.
class ZLKWClient
{
public:
    struct Seams
    {
        AppMessageBox &messages;
        ProgramControl &program;
        SingleInstanceLock &instanceLock;
        Clock &clock;
        QString programFile;
        // The file named after ProgramControl::StartReportOption, if any.
        QString startReportFile = {};
    };

    explicit ZLKWClient(Seams seams);
    ~ZLKWClient();

    // The start, then the event loop; the exit code, always 0. A new
    // version reports that it is up (ProgramControl::StartReportOption) in
    // the loop's first turn, and ends its probation once it has lasted
    // ProgramControl::HandOverWatch.
    int run();
    // The checks and the sign-in; false when the program ends here.
    bool Start();
    // The checks before anything is connected; false when one refused.
    bool Admit();
    // Connects and signs in; the main window, or nullptr when the program ends.
    TMainForm *SignIn();

    // What the start settled and the connection it made: the tests' window
    // on a start that ran without anyone at the screen.
    const ProgramState &state() const { return m_state; }
    TConnectionModule *connectionModule() const { return m_module.get(); }

private:
    bool GuardSingleInstance();
    void ReportStart() const;
    bool CheckPlacement();
    void RestrictClientSettings() const;
    bool LocateDataBase();
    void ReleaseLeftLock();
    bool EnsureLogin();
    void CreateConnectionModule();
    TMainForm *CreateMainWindow();

    Seams m_seams;
    ProgramState m_state;
    std::unique_ptr<TConnectionModule> m_module;
    std::unique_ptr<TMainForm> m_form;
    UpdateProbation::Verdict m_probation = UpdateProbation::Verdict::Run;
};
