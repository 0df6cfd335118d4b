#pragma once
// Front ends of the simulated loader: Modbus TCP on the loader's own port, and Modbus RTU
// on a pseudo-terminal where the loader's requests and the line's requests share the bus.
// They are the simulator's TCP and pseudo-terminal servers with the loader's frames behind.
#include "tests/sim/frames.h"
#include "tests/sim/loader/loader.h"
#include "tests/sim/pty_server.h"
#include "tests/sim/responder.h"
#include "tests/sim/tcp_server.h"

#include <cstdint>
#include <string>

namespace zelksim {

// The loader's TCP port: unit 0xFF of the Modbus protocol only, and the loader answers
// every function there itself.
class LoaderTcpFrames : public TcpFrames {
public:
    explicit LoaderTcpFrames(Loader& loader) : loader_(loader) {}
    Reply answerTcp(const uint8_t* adu, size_t size) override;
    Trace& trace() override { return trace_; }

private:
    Loader& loader_;
    Trace trace_;
};

// The loader's frames on the pseudo-terminal: the loader answers its own requests, the
// line's responder the frames of functions 3 and 16 that are not the loader's.
class LoaderRtuFrames : public RtuFrames {
public:
    LoaderRtuFrames(Responder& responder, Loader& loader) : responder_(responder), loader_(loader) {}
    int rtuRequestLength(const uint8_t* buf, size_t have) const override;
    Reply answerRtu(const uint8_t* frame, size_t size) override;
    Trace& trace() override { return responder_.trace(); }

private:
    Responder& responder_;
    Loader& loader_;
};

// The frames are the first base, so they are built before the server and outlive its threads.
class LoaderTcpServer : private LoaderTcpFrames, public TcpServer {
public:
    explicit LoaderTcpServer(Loader& loader)
        : LoaderTcpFrames(loader), TcpServer(static_cast<LoaderTcpFrames&>(*this)) {}
    using LoaderTcpFrames::trace;
};

class LoaderPtyServer : private LoaderRtuFrames, public PtyServer {
public:
    LoaderPtyServer(Responder& responder, Loader& loader)
        : LoaderRtuFrames(responder, loader), PtyServer(static_cast<LoaderRtuFrames&>(*this)) {}
};

} // namespace zelksim
