// TcpBus: the Modbus TCP client. Not the serial one-transaction-per-call cycle: a request is
// sent, its answer is waited for across NdProcess calls (each waiting on the socket for a few
// milliseconds at most) and matched by its transaction id; the port connects without
// blocking, bounded by its TimeOut, and again after any error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "nd/drv/driver.h"
#include "nd/tcp_client.h"

namespace nd::drv::tcp {

// The 0 to 4 texts of NdAddPort (merge, gap, block size, byte order), the missing ones
// defaulting to 1, 5, 32 and 3412; none for more texts or a byte order not among the four.
std::optional<PortSettings> ParseSettings(const char16_t* const* params);

NdPortHandle AddPort(const char16_t* name, const char16_t* const* params);
void DeletePort(NdPortHandle port);
NdDeviceHandle AddDevice(NdPortHandle port, const char16_t* name, const char16_t* const* params);
void DeleteDevice(NdDeviceHandle device);
// Copies the network PortParams and connects, waiting at most TimeOut; 1 when connected.
int32_t OpenPort(NdPortHandle port, const void* params);
void ClosePort(NdPortHandle port);
int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList);

// What a port needs of its connection: its own socket, or a stand-in that feeds scripted
// bytes (the fuzz target of the answer handling). The calls are TcpClient's.
class Transport {
public:
    virtual ~Transport() = default;
    virtual TcpClient::Progress Start(const std::string& host, uint16_t port, int& error) = 0;
    virtual TcpClient::Progress Poll(int waitMs, int& error) = 0;
    virtual long Send(const uint8_t* data, size_t n, int& error) = 0;
    virtual long Receive(uint8_t* data, size_t cap, int& error) = 0;
    virtual bool WaitReadable(int waitMs) = 0;
    virtual void Close() = 0;
};

// Puts the port on transport (kept by the caller, null: back to its socket); the port
// connects through it at the next NdOpenPort or NdProcess.
void SetTransport(NdPortHandle port, Transport* transport);

// The entry points for ND_DRIVER_EXPORTS.
struct Driver : DriverBase {
    static constexpr auto AddPort = &tcp::AddPort;
    static constexpr auto DeletePort = &tcp::DeletePort;
    static constexpr auto AddDevice = &tcp::AddDevice;
    static constexpr auto DeleteDevice = &tcp::DeleteDevice;
    static constexpr auto OpenPort = &tcp::OpenPort;
    static constexpr auto ClosePort = &tcp::ClosePort;
    static constexpr auto Process = &tcp::Process;
};

}  // namespace nd::drv::tcp
