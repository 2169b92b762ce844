// Request framing and the answer to every function code, exception and address rule.
#include <gtest/gtest.h>

#include <vector>

#include "nd/vodavo/ModbusTcpProtocol.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;
using Bytes = std::vector<uint8_t>;

namespace {

// Drives mbtcp::HandleFrame and mbtcp::FrameLength directly with hand-built byte frames, with no
// sockets involved. Put16, Pdu, WritePdu and Frame assemble big-endian MBAP frames whose length
// field counts the unit byte plus the PDU. Answer passes one frame through HandleFrame into a
// buffer of kMaxTcpAduBytes and returns what was written. A table of requests, including generated
// quantity boundaries, checks exception codes and address limits. Further tests cover frames that
// get no answer, how FrameLength waits for or rejects bytes, the input-register signal layout,
// write echoes with their refresh posts, the disabled state and coil handling.
void Put16(Bytes& b, uint16_t v) {
    // Writes the high byte first, as Modbus sends every 16-bit field.
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// The length field is pdu.size() + 1 for the unit byte; for example, a three-byte PDU gives length
// 4 and a 10-byte frame after the seven header bytes.
Bytes Frame(const Bytes& pdu, uint16_t protocol = 0, uint16_t transaction = 0x1234, uint8_t unit = 0x11) {
    Bytes b;
    Put16(b, transaction);
    Put16(b, protocol);
    Put16(b, static_cast<uint16_t>(pdu.size() + 1));
    b.push_back(unit);
    b.insert(b.end(), pdu.begin(), pdu.end());
    return b;
}

Bytes Pdu(uint8_t function, uint16_t address, uint16_t quantity) {
    Bytes p{function};
    Put16(p, address);
    Put16(p, quantity);
    return p;
}

// byteCount is written exactly as given and followed by dataBytes filler bytes, so a test can make
// the count and the data disagree on purpose.
Bytes WritePdu(uint8_t function, uint16_t address, uint16_t quantity, uint8_t byteCount, size_t dataBytes) {
    Bytes p = Pdu(function, address, quantity);
    p.push_back(byteCount);
    p.resize(p.size() + dataBytes, 0x5A);
    return p;
}

// HandleFrame returns the answer length, and zero bytes means no answer at all, which the closing
// test relies on.
Bytes Answer(TNdVodAVO& plc, const Bytes& request) {
    uint8_t out[mbtcp::kMaxTcpAduBytes];
    const size_t n = mbtcp::HandleFrame(plc, request.data(), request.size(), out);
    return Bytes(out, out + n);
}

std::unique_ptr<TNdVodAVO> MakePlc() {
    auto plc = std::make_unique<TNdVodAVO>();
    // The distinct date values let the signal test find each date word at its own address.
    plc->SetClock([] { return LocalTime{1, 2, 3, 4, 5, 2026}; });
    return plc;
}

struct ExceptionCase {
    const char* what;
    Bytes request;
    uint8_t code;  // 0: an ordinary answer
};

// Register numbers are the address plus one and must stay within 1..65534. Address 65533 (number
// 65534) passes, while 65534 and 65535, which wraps to number 0, fail. A read of 125 may start at
// 65409, ending at 65533, but not at 65410.
std::vector<ExceptionCase> ExceptionCases() {
    using namespace mbtcp;
    std::vector<ExceptionCase> v = {
        {"protocol id 1", Frame(Pdu(3, 0, 1), 1), kServerDeviceFailure},
        {"protocol id 0xFFFF on a write", Frame(Pdu(6, 0, 1), 0xFFFF), kServerDeviceFailure},
        {"protocol id checked before function", Frame(Pdu(5, 0, 0), 2), kServerDeviceFailure},
        {"fc 5 write single coil", Frame(Pdu(5, 0, 0xFF00)), kIllegalFunction},
        {"fc 7", Frame({7}), kIllegalFunction},
        {"fc 23", Frame(Pdu(23, 0, 1)), kIllegalFunction},
        {"fc 127", Frame({127}), kIllegalFunction},
        {"holding at 65534 x2", Frame(Pdu(3, 65534, 2)), kIllegalDataAddress},
        {"holding at 65535 (number 0)", Frame(Pdu(3, 65535, 1)), kIllegalDataAddress},
        {"holding at 65534 x1 (sum 65536)", Frame(Pdu(3, 65534, 1)), kIllegalDataAddress},
        {"holding at 65533 x1 (last number)", Frame(Pdu(3, 65533, 1)), 0},
        {"holding at 65409 x125", Frame(Pdu(3, 65409, 125)), 0},
        {"holding at 65410 x125", Frame(Pdu(3, 65410, 125)), kIllegalDataAddress},
        {"input at 65534 x2", Frame(Pdu(4, 65534, 2)), kIllegalDataAddress},
        {"coils at 65535", Frame(Pdu(1, 65535, 1)), kIllegalDataAddress},
        {"inputs at 63535 x2000", Frame(Pdu(2, 63535, 2000)), kIllegalDataAddress},
        {"single register at 65535", Frame(Pdu(6, 65535, 7)), kIllegalDataAddress},
        {"single register at 65533", Frame(Pdu(6, 65533, 7)), 0},
        {"registers at 65534 x1", Frame(WritePdu(16, 65534, 1, 2, 2)), kIllegalDataAddress},
        {"coils write at 65535", Frame(WritePdu(15, 65535, 1, 1, 1)), kIllegalDataAddress},
        {"fc 16 byte count wrong", Frame(WritePdu(16, 0, 2, 3, 3)), kIllegalDataValue},
        {"fc 16 data short", Frame(WritePdu(16, 0, 2, 4, 3)), kIllegalDataValue},
        {"fc 15 byte count wrong", Frame(WritePdu(15, 0, 9, 1, 1)), kIllegalDataValue},
        {"fc 6 extra byte", Frame([] { Bytes p = Pdu(6, 0, 1); p.push_back(0); return p; }()), kIllegalDataValue},
        {"fc 3 short pdu", Frame({3, 0, 0, 0}), kIllegalDataValue},
        {"fc 4 only the code", Frame({4}), kIllegalDataValue},
        {"fc 16 short pdu", Frame({16, 0, 0, 0, 1}), kIllegalDataValue},
    };
    // Quantity 0, the largest one and one past it, for every function with a quantity.
    struct Q {
        uint8_t function;
        uint16_t max;
    } qs[] = {{1, kMaxReadBits}, {2, kMaxReadBits}, {3, kMaxReadRegisters}, {4, kMaxReadRegisters},
              {15, kMaxWriteCoils}, {16, kMaxWriteRegisters}};
    for (const Q& q : qs) {
        for (uint16_t quantity : {uint16_t(0), q.max, uint16_t(q.max + 1)}) {
            Bytes pdu;
            if (q.function == 15 || q.function == 16) {
                // Coils pack eight per byte, rounded up, so 9 coils need 2 bytes; registers take
                // two bytes each.
                const size_t bytes = q.function == 15 ? (quantity + 7u) / 8u : quantity * 2u;
                pdu = WritePdu(q.function, 0, quantity, static_cast<uint8_t>(bytes), bytes);
            } else {
                pdu = Pdu(q.function, 0, quantity);
            }
            if (pdu.size() > kMaxPduBytes) pdu.resize(kMaxPduBytes);  // cannot be sent whole
            // Quantities 0 and max + 1 expect kIllegalDataValue and max expects an ordinary
            // answer, whether or not the PDU was cut short.
            const uint8_t code = (quantity >= 1 && quantity <= q.max) ? 0 : kIllegalDataValue;
            v.push_back({"quantity", Frame(pdu), code});
        }
    }
    return v;
}

// Each case gets a fresh memory. Every answer must echo the transaction, protocol and unit, and
// carry a length equal to the bytes that follow the length field. An exception answer is exactly 9
// bytes: the function code with 0x80 set, then the code. A refused request counts neither a read
// nor a write.
TEST(ModbusRequest, ExceptionsAndAddressRules) {
    for (const ExceptionCase& c : ExceptionCases()) {
        auto plc = MakePlc();
        const Bytes a = Answer(*plc, c.request);
        // Byte 7 is the function code, and the PDU is everything after the seven-byte header.
        SCOPED_TRACE(std::string(c.what) + " fc " + std::to_string(c.request[7]) + " pdu " +
                     std::to_string(c.request.size() - 7));
        ASSERT_GE(a.size(), 9u);
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4, c.request.begin())) << "transaction and protocol echoed";
        EXPECT_EQ(a[6], c.request[6]) << "unit echoed";
        // The length counts from the unit byte onward, so a 9-byte exception answer carries 3.
        EXPECT_EQ(static_cast<size_t>((a[4] << 8) | a[5]), a.size() - 6) << "length field";
        if (c.code) {
            ASSERT_EQ(a.size(), 9u);
            EXPECT_EQ(a[7], c.request[7] | 0x80);
            EXPECT_EQ(a[8], c.code);
            EXPECT_EQ(plc->WriteCount(), 0);
            EXPECT_EQ(plc->ReadCount(), 0);
        } else {
            EXPECT_EQ(a[7], c.request[7]);
        }
    }
}

// Function 0 and codes with the high bit set (0x80, 0x83, 0xFF) get an empty result instead of an
// exception; the server test shows such frames closing the connection.
TEST(ModbusRequest, FramesThatCannotBeAnsweredCloseTheConnection) {
    auto plc = MakePlc();
    for (const Bytes& r : {Frame({0}), Frame(Pdu(0, 0, 1)), Frame({0x80}), Frame(Pdu(0x83, 0, 1)), Frame(Pdu(0xFF, 0, 1))})
        EXPECT_TRUE(Answer(*plc, r).empty()) << int(r[7]);
}

// FrameLength returns 0 while bytes are still missing, the whole frame size once it has arrived (6
// header bytes plus the length field, so length 6 gives 12), and -1 when the length is below 2 or
// above 254. Length 254 is still accepted and waits.
TEST(ModbusRequest, FrameLengthWaitsForWholeFramesAndRejectsImpossibleHeaders) {
    struct Case {
        Bytes bytes;
        long expected;
    } cases[] = {
        {{}, 0},
        {{0, 1, 0, 0, 0}, 0},                        // header incomplete
        {{0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0}, 0},      // body incomplete
        {{0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1}, 12},  // exact
        {{0, 1, 0, 0, 0, 2, 1, 3, 9, 9}, 8},         // a second frame begins after it
        {{0, 1, 0, 0, 0, 1}, -1},                    // no room for the function code
        {{0, 1, 0, 0, 0, 0}, -1},
        {{0, 1, 0, 0, 0, 255}, -1},                  // beyond the largest PDU
        {{0, 1, 0, 0, 0xFF, 0xFF}, -1},
        {{0, 1, 0, 0, 0, 254}, 0},                   // the largest frame, not yet whole
    };
    for (const Case& c : cases) EXPECT_EQ(mbtcp::FrameLength(c.bytes.data(), c.bytes.size()), c.expected);
}

// Word i of a read answer starts at byte 9 + 2i, after the seven header bytes, the function code
// and the byte count.
uint16_t Word(const Bytes& a, size_t i) { return static_cast<uint16_t>((a[9 + 2 * i] << 8) | a[10 + 2 * i]); }

// After 70000 ticks, addresses 0 to 8 hold the six date words, the random word, and the tick count
// split into 70000 & 0xFFFF = 4464 low and 1 high; address 9 reads 0. The read of ten words
// answers with byte count 20 and counts once.
TEST(ModbusRequest, InputRegistersFromAddressZeroAreTheSystemSignals) {
    auto plc = MakePlc();
    plc->SeedRandom(1);
    for (int i = 0; i < 70000; ++i) plc->Tick();
    const Bytes a = Answer(*plc, Frame(Pdu(4, 0, 10)));
    ASSERT_EQ(a.size(), 9u + 20u);
    EXPECT_EQ(a[8], 20);
    const uint16_t want[] = {1, 2, 3, 4, 5, 2026, plc->InputRegister(7), 70000 & 0xFFFF, 1, 0};
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Word(a, i), want[i]) << i;
    EXPECT_EQ(plc->ReadCount(), 1);
}

TEST(ModbusRequest, InputReadStartMovesDownTo100) {
    auto plc = MakePlc();
    plc->Tick();
    // Only registers 1..34 carry values; from 100 on all read 0, wherever the read starts.
    for (uint16_t address : {uint16_t(99), uint16_t(200), uint16_t(65000)}) {
        // Start 99 makes register 100 the first word. Each 125-word read returns only zeros and
        // adds one to ReadCount, three in all.
        const Bytes a = Answer(*plc, Frame(Pdu(4, address, 125)));
        ASSERT_EQ(a.size(), 9u + 250u) << address;
        for (size_t i = 0; i < 125; ++i) EXPECT_EQ(Word(a, i), 0) << address << " word " << i;
    }
    EXPECT_EQ(plc->ReadCount(), 3);
}

// fc 16 at address 4 stores registers 5 to 7 and answers with the function, address and quantity
// only, while fc 6 echoes its whole request. The poster receives each write's register range with
// an exclusive end (5..8 and 65534..65535), and the read-back counts as one read.
TEST(ModbusRequest, WritesStoreTheWordsAndAnswerWithTheEcho) {
    auto plc = MakePlc();
    std::vector<std::pair<int32_t, int32_t>> posted;
    // Captures each posted range so the test can compare them afterwards.
    plc->SetRefreshPoster([&](int32_t f, int32_t l) { posted.emplace_back(f, l); });

    Bytes multi = Pdu(16, 4, 3);
    multi.push_back(6);
    for (uint16_t v : {uint16_t(65535), uint16_t(0x8000), uint16_t(7)}) Put16(multi, v);
    const Bytes a = Answer(*plc, Frame(multi));
    EXPECT_EQ(a, Frame(Pdu(16, 4, 3)));
    EXPECT_EQ(plc->HoldingRegister(5), 65535);
    EXPECT_EQ(plc->HoldingRegister(6), 0x8000);
    EXPECT_EQ(plc->HoldingRegister(7), 7);

    EXPECT_EQ(Answer(*plc, Frame(Pdu(6, 65533, 0xBEEF))), Frame(Pdu(6, 65533, 0xBEEF)));
    EXPECT_EQ(plc->HoldingRegister(65534), 0xBEEF);

    EXPECT_EQ(plc->WriteCount(), 2);
    EXPECT_EQ(posted, (std::vector<std::pair<int32_t, int32_t>>{{5, 8}, {65534, 65535}}));

    const Bytes back = Answer(*plc, Frame(Pdu(3, 4, 3)));
    ASSERT_EQ(back.size(), 15u);
    EXPECT_EQ(Word(back, 0), 65535);
    EXPECT_EQ(Word(back, 1), 0x8000);
    EXPECT_EQ(plc->ReadCount(), 1);
}

// While disabled, both write functions still get their usual echo, but register 1 keeps 42, no
// write is counted and nothing is posted. A read is answered with 11 bytes, one word, and counted.
TEST(ModbusRequest, WhileDisabledWritesAreAnsweredButDroppedAndReadsCounted) {
    auto plc = MakePlc();
    plc->SetHoldingRegister(1, 42);
    plc->SetEnabled(false);
    int posts = 0;
    plc->SetRefreshPoster([&](int32_t, int32_t) { ++posts; });
    EXPECT_EQ(Answer(*plc, Frame(Pdu(6, 0, 9))), Frame(Pdu(6, 0, 9)));
    EXPECT_EQ(Answer(*plc, Frame(WritePdu(16, 0, 2, 4, 4))), Frame(Pdu(16, 0, 2)));
    EXPECT_EQ(plc->HoldingRegister(1), 42);
    EXPECT_EQ(plc->WriteCount(), 0);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(Answer(*plc, Frame(Pdu(3, 0, 1))).size(), 11u);
    EXPECT_EQ(plc->ReadCount(), 1);
}

// Reads of 19 bits from address 10 by fc 1 and fc 2 return three zero bytes, since 19 bits round
// up to 3. An fc 15 write is echoed without touching holding registers 0 to 39, and neither kind
// changes the read or write counts.
TEST(ModbusRequest, CoilsReadZeroAndCoilWritesAreAcknowledgedAndDropped) {
    auto plc = MakePlc();
    for (uint8_t fc : {uint8_t(1), uint8_t(2)}) {
        const Bytes a = Answer(*plc, Frame(Pdu(fc, 10, 19)));
        ASSERT_EQ(a.size(), 9u + 3u);
        EXPECT_EQ(a[8], 3);
        EXPECT_EQ(Bytes(a.begin() + 9, a.end()), Bytes(3, 0));
    }
    for (int r = 0; r < 40; ++r) plc->SetHoldingRegister(r, 0);
    EXPECT_EQ(Answer(*plc, Frame(WritePdu(15, 0, 16, 2, 2))), Frame(Pdu(15, 0, 16)));
    for (int r = 0; r < 40; ++r) EXPECT_EQ(plc->HoldingRegister(r), 0);
    EXPECT_EQ(plc->ReadCount(), 0);
    EXPECT_EQ(plc->WriteCount(), 0);
}

}  // namespace
