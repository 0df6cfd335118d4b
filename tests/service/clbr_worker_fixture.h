#pragma once
// The calibration drivers on a link worker against the simulated line: the drivers' link to
// the worker and the channel service record of a position, as the window hands them over.
#include <QStringList>

#include "app/service/chanservice.h"
#include "app/service/chanservice_step.h"
#include "tests/link/worker_fixture.h"

class ClbrWorkerFixture : public WorkerFixture {
protected:
    static constexpr int kKht7 = 2, kKwt7 = 9;  // positions in the default line
    static constexpr int kLinkInterval = 300;

    // Status texts are dropped, error boxes collected, the fixed waits skipped.
    service::TChanLink Driver()
    {
        service::TChanLink link;
        link.Semaphore = semaphore.get();
        link.Mutex = mutex.get();
        link.TimeUnit = timeUnit();
        link.TimerInterval = kLinkInterval;
        link.ShowStatus = [](const QString&) {};
        link.ShowError = [this](const QString& text) { errors << text; };
        link.Sleep = [](int) {};
        return link;
    }
    template <typename TPrm> TPrm Prm(int position)
    {
        TPrm prm;
        prm.Caption = QStringLiteral("Блок %1, Вход 2").arg(position);
        prm.Slot = position;
        prm.InRegs = &MbSharedMemory.Regs[line.layout(position).inStart];
        prm.OutRegs = &MbSharedMemory.Regs[line.layout(position).outStart];
        prm.ErrorCount = &MbSharedMemory.ErrorCount;
        prm.ExceptionReply = &MbSharedMemory.ExceptionReply;
        prm.SlotFault = &MbSharedMemory.SlotFault[position];
        return prm;
    }

    QStringList errors;
};
