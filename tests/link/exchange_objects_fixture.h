#pragma once
// The named objects the link needs and a cleared exchange record, for every test that plays or
// runs the link worker.
#include "app/link/mbsharedmemory.h"
#include "platform/named_objects.h"

#include <gtest/gtest.h>

#include <memory>

class ExchangeObjectsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[kMbObjectNameSize];
        semaphore = platform::createSemaphore(GetMemorySemaphoreName(name), 1, 1);
        mutex = platform::createMutex(GetMbMutexName(name), false);
        ASSERT_TRUE(semaphore && mutex);
        MbSharedMemory = {};
    }

    std::shared_ptr<platform::NamedSemaphore> semaphore;
    std::shared_ptr<platform::NamedMutex> mutex;
};
