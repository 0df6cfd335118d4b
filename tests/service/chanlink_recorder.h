#pragma once
// The main window's side of the channel operations in tests: the named objects of the process
// and the drivers' link over them, with what they show and how long they would wait recorded.
#include "app/service/chanservice_step.h"
#include "platform/named_objects.h"
#include "tests/link/exchange_objects_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct ChanLinkRecorder {
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    std::vector<int> sleeps;  // the fixed waits, not waited

    service::TChanLink link(platform::NamedSemaphore* semaphore, platform::NamedMutex* mutex, int32_t timeUnit)
    {
        service::TChanLink l;
        l.Semaphore = semaphore;
        l.Mutex = mutex;
        l.TimeUnit = timeUnit;
        l.TimerInterval = 300;
        l.ShowStatus = [this](const QString& t) { statuses.push_back(t.toStdString()); };
        l.ShowError = [this](const QString& t) { errors.push_back(t.toStdString()); };
        l.Sleep = [this](int ms) { sleeps.push_back(ms); };
        return l;
    }
    void clear()
    {
        statuses.clear();
        errors.clear();
        sleeps.clear();
    }
};

// The drivers' link over the named objects, for tests that play the worker themselves.
class ExchangeFixture : public ExchangeObjectsFixture {
protected:
    service::TChanLink link(int32_t timeUnit = 20) { return recorder.link(semaphore.get(), mutex.get(), timeUnit); }

    ChanLinkRecorder recorder;
};
