#pragma once

// Ending and restarting the running program. A request to terminate that
// comes before the event loop runs must keep the loop from ever running,
// which QCoreApplication::quit() alone does not do.
class ProgramControl
{
public:
    virtual ~ProgramControl() = default;

    virtual void terminate() = 0;
    virtual bool isTerminating() const = 0;
    // Ends this instance and starts the program file anew; the new instance
    // must not be refused by this one's single-instance guard.
    virtual void restart() = 0;
};
