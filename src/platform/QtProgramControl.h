#pragma once

#include "platform/ProgramControl.h"

#include <QEventLoop>
#include <QString>

class SingleInstanceLock;

// The program's own main loop, so that ending it leaves nested loops alone:
// QCoreApplication::exit() would end every running loop at once and make
// every later one return at once, and a wait on the network built on such
// a loop would spin for ever without reading or timing out.
class QtProgramControl final : public ProgramControl
{
public:
    // handOverWatch: how long handOver() watches a new version that
    // reported; tests that hold their new program shorten it.
    QtProgramControl(SingleInstanceLock &instanceLock, QString programFile,
                     std::chrono::milliseconds handOverWatch = HandOverWatch);

    int exec() override;
    void terminate() override;
    bool isTerminating() const override { return m_terminating; }
    void restart() override;
    bool handOver(std::chrono::milliseconds bound) override;

private:
    SingleInstanceLock &m_instanceLock;
    QString m_programFile;
    std::chrono::milliseconds m_handOverWatch;
    QEventLoop m_mainLoop;
    bool m_terminating = false;
};
