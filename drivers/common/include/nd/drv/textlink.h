// The two serial protocols that carry hexadecimal text over the common frame: FX
// computer link (format 1) and Host Link in C mode. They share the text helpers, the
// placement of word values and the planner shape; HostBus adds the PLC mode check and
// the read-modify-write of single bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "nd/drv/frame.h"

namespace nd::drv::textlink {

const SerialProtocol& FxProtocol();
const SerialProtocol& HostProtocol();

// Upper-case hexadecimal digits of v into out; the value of n hexadecimal digits (either
// case refused but upper: the PLCs answer upper case) or none.
void PutHex(uint8_t* out, uint32_t v, int digits);
std::optional<uint32_t> GetHex(const uint8_t* in, int digits);

// FX: stations 0-15; the head device text (5 characters) of an area and address, X and Y
// numbered by their bit ordinal and written in octal digits.
bool FxStationValid(int32_t station);
bool FxHead(uint16_t area, uint32_t address, char out[5]);
uint8_t FxSum(const uint8_t* data, size_t n);
Scan FxScan(RxState& rx, const Request& req, Answer& out);
size_t FxBuild(const Batch& b, uint8_t station, Request& req, uint8_t* out, size_t cap);
PlanRules FxRules(const PortSettings& s);

// Host Link: units 0-31; the FCS (XOR of the characters); a read block is clamped to what
// one answer frame carries.
inline constexpr int32_t kHostMaxReadWords = 30;
inline constexpr int32_t kHostMaxWriteWords = 29;
bool HostStationValid(int32_t station);
uint8_t HostFcs(const uint8_t* data, size_t n);
// A whole frame for unit: "@", unit, code and text, FCS, "*" CR. Returns its length.
size_t HostFrame(uint8_t unit, const char* codeAndText, uint8_t* out, size_t cap);
Scan HostScan(RxState& rx, const Request& req, Answer& out);
size_t HostBuild(const Batch& b, uint8_t station, Request& req, uint8_t* out, size_t cap);
PlanRules HostRules(const PortSettings& s);
// The mode state a status byte of "MS" gives (its low two bits): 1 PROGRAM, 2 MONITOR,
// 3 RUN (to be switched), 0 for a status the driver does not know.
uint8_t HostModeOf(uint32_t status);

}  // namespace nd::drv::textlink
