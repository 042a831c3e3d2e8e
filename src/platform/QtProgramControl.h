#pragma once

#include "ProgramControl.h"

#include <QString>

class SingleInstanceLock;

class QtProgramControl final : public ProgramControl
{
public:
    QtProgramControl(SingleInstanceLock &instanceLock, QString programFile);

    void terminate() override;
    bool isTerminating() const override { return m_terminating; }
    void restart() override;

private:
    SingleInstanceLock &m_instanceLock;
    QString m_programFile;
    bool m_terminating = false;
};
