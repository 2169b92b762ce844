// The Modbus application layer shared by RtuBus, AsciiBus and TcpBus: areas, function codes,
// request PDUs, answer checks and value placement. Each transport is one const Framing
// table (header and checksum lengths, finishing a frame, scanning for an answer); the core
// offsets frames by the table's header length and never asks which transport it runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nd/drv/driver.h"
#include "nd/modbus_def.h"

namespace nd::drv::modbus {

// The function codes, exception codes and limits of the protocol.
using namespace ::nd::mbdef;

// Area (VarDesc area) to function codes; 0 where the area has none.
uint8_t ReadFunction(uint16_t area);
uint8_t WriteFunction(uint16_t area);
bool IsBitArea(uint16_t area);
bool StationValid(int32_t station);
// Whether one node can be carried: the area has the function, the data type fits it, the
// address lies in 1..65536 and a value to write can be encoded.
bool Servable(const NdItemNode* node, bool write);

// The PDU (function code and data) of a batch into out; 0 when it cannot be built.
// Fills req.function, address, quantity and dataBytes; the framing adds the rest.
size_t BuildPdu(const Batch& b, ByteOrder order, Request& req, uint8_t* out, size_t cap);
// Unpacks read data (the bytes after the byte count) into the batch nodes.
void UnpackData(Batch& b, const uint8_t* data, ByteOrder order);

// What an answer PDU (pduLength bytes from the function code on) says of its request.
enum class Verdict { Ok, Exception, WrongFunction, WrongLength, WrongEcho, WrongUnit };
// A read answer carries its byte count and exactly that many bytes, the count the request
// expects; a write answer echoes the address and the quantity (or the value written).
Verdict CheckPdu(const Request& req, bool write, const uint8_t* pdu, size_t pduLength);

struct Framing {
    const char16_t* txTag;
    const char16_t* rxTag;
    int32_t sendFailLevel;
    int32_t timeoutLevel;
    size_t headerLength;     // bytes before the function code
    size_t checksumLength;   // bytes after the PDU in the binary form
    size_t exceptionLength;  // a complete exception answer in the binary form
    // Writes the header for station into adu (TCP also carries a transaction id).
    void (*header)(uint8_t* adu, uint8_t station, uint16_t transactionId);
    // Turns the binary request (header and PDU) into the bytes on the wire (adding the
    // checksum, or the length field of a TCP header).
    size_t (*finish)(const uint8_t* adu, size_t len, uint8_t* wire, size_t cap);
    Scan (*scan)(RxState& rx, const Request& req, uint8_t* scratch, size_t cap, Answer& out);
};

extern const Framing kRtuFraming;
extern const Framing kAsciiFraming;
// MBAP header: transaction id, protocol id 0, length of what follows, unit id. The scanner
// drops 4 bytes at a time while the protocol id is not 0, and rejects a length that no
// answer can have (the stream has then lost its framing).
extern const Framing kTcpFraming;

// The request (header and PDU, finished for the wire) for a batch; 0 when it cannot be built.
size_t BuildAdu(const Framing& f, const Batch& b, uint8_t station, uint16_t transactionId, ByteOrder order,
                Request& req, uint8_t* out, size_t cap);
// A complete MBAP frame (as the TCP scanner accepts it) checked against the request whose
// transaction id it carries: the unit, the length field (at most 254; a read's is its byte
// count + 3, a write's 6) and the PDU as CheckPdu does.
Verdict CheckTcpAnswer(const Request& req, bool write, const uint8_t* frame, size_t length);

uint16_t Crc16(const uint8_t* data, size_t n);  // CRC-16/MODBUS
uint8_t Lrc(const uint8_t* data, size_t n);     // two's complement of the 8-bit sum

// The planner of the Modbus areas and the limits TcpBus plans with.
extern const PlanProtocol kPlan;
PlanRules TcpRules(const PortSettings& s);

}  // namespace nd::drv::modbus
