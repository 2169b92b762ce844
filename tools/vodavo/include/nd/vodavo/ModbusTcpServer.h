// The simulated PLC's Modbus TCP server: one listening socket, one thread per client,
// connections kept open between requests, every connection's buffer bounded. A
// connection that sends nothing (or reads nothing) for the idle time is closed, and a
// client arriving at a full table takes the place of the longest-idle connection, so
// idle clients can never lock the others out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "nd/vodavo/ModbusTcpProtocol.h"

namespace nd::vodavo {

class TNdVodAVO;

// A deliberate fault in the answer to one request, so that client tests can provoke
// their error paths. Only a test installs a fault hook; without one every request gets
// its ordinary answer.
struct Fault {
    enum Kind : uint8_t {
        kNone,
        kException,         // answer with exception `code` instead
        kWrongTransaction,  // the answer carries another transaction id
        kWrongUnit,         // ... another unit
        kWrongProtocol,     // ... a protocol id other than 0
        kWrongLength,       // the header's length counts one byte more than follows
        kByteByByte,        // the answer goes out one byte per segment
        kLate,              // the answer goes out after `delayMs`
        kNoAnswer,          // the request is dropped, the connection stays
        kClose,             // the connection is closed instead of answered
    };
    Kind kind = kNone;
    uint8_t code = 0;
    int delayMs = 0;
};
using FaultHook = std::function<Fault(const mbtcp::RequestInfo&)>;

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 1210;  // 0: any free port (see Port())
    int maxConnections = 256;
    int idleTimeoutMs = 60000;
    FaultHook faultHook;
};

class ModbusTcpServer {
public:
    explicit ModbusTcpServer(TNdVodAVO& plc);
    ~ModbusTcpServer();
    ModbusTcpServer(const ModbusTcpServer&) = delete;
    ModbusTcpServer& operator=(const ModbusTcpServer&) = delete;

    // Binds and starts serving; false with a reason in error when the address cannot be
    // used. Not restartable while running.
    bool Start(const ServerOptions& options, std::string* error);
    // Closes the listener and every connection and waits for their threads.
    void Stop();
    bool Running() const { return listenFd_ >= 0; }
    uint16_t Port() const { return port_; }
    int ConnectionCount() const { return connections_.load(); }

    // Serves one connected stream socket on the calling thread until the peer closes it,
    // sends something that is not Modbus TCP or stays idle too long; the socket is left
    // open. The accept loop serves each client through this; a fuzz target feeds it too.
    void ServeConnection(int fd);

private:
    struct Connection;
    void AcceptLoop();
    void Serve(Connection& c);
    void ReapFinished();
    void CloseLongestIdle();
    bool SendAll(int fd, const uint8_t* data, size_t len);
    bool WaitStop(int ms);  // true when stopping

    TNdVodAVO& plc_;
    ServerOptions options_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<int> closing_{0};  // connections closed for a newcomer, not yet gone
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> clients_;
};

}  // namespace nd::vodavo
