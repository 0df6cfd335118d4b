#pragma once
// A simulated line on a pseudo-terminal and on a loopback socket, and the named objects
// the link needs, for the link tests.
#include "tests/link/exchange_objects_fixture.h"
#include "tests/sim/line.h"
#include "tests/sim/pty_server.h"
#include "tests/sim/responder.h"
#include "tests/sim/service_blocks.h"
#include "tests/sim/tcp_server.h"

#include <gtest/gtest.h>

#include <memory>

class SimFixture : public ExchangeObjectsFixture {
protected:
    void SetUp() override
    {
        ExchangeObjectsFixture::SetUp();
        if (HasFatalFailure())
            return;
        LineStatusRead.store(0);
        std::string error;
        ASSERT_TRUE(pty.start(&error)) << error;
        ASSERT_TRUE(tcp.start("127.0.0.1", 0, &error)) << error;
    }

    void TearDown() override
    {
        tcp.stop();
        pty.stop();
    }

    zelksim::Line line;
    zelksim::Responder responder{line, 1};
    zelksim::PtyServer pty{responder};
    zelksim::TcpServer tcp{responder};
};
