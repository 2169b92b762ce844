// Device simulators of the small serial PLCs the drivers talk to: an FX PLC in computer
// link format 1, an Omron PLC in Host Link C mode and an S7-200 PPI slave. Each keeps the
// memory of its stations, answers what arrives as the PLC would and follows a fault
// script, one fault per request answered. PtyDevice serves one over a pty master.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace nd::sim {

using Bytes = std::vector<uint8_t>;

enum class Fault {
    None,
    Silent,        // no answer
    Noise,         // junk before the answer
    OtherStation,  // the answer of another station (and no other)
    Split,         // the answer one byte at a time
    BadCheck,      // a wrong sum check / FCS
    Negative,      // a refusal (NAK, end code, SD1 or an item error)
    Babble,        // junk without end instead of the answer
};

class Simulator {
public:
    virtual ~Simulator() = default;
    // Bytes from the master; what the PLCs on the line answer now, in chunks written
    // a little apart (none: nothing).
    std::vector<Bytes> Feed(const uint8_t* data, size_t n);
    // Faults for the next requests, in order; then the PLCs answer normally.
    void Script(std::vector<Fault> faults);
    size_t requests() const;  // complete requests seen

protected:
    enum class Took { Wait, Request, Poll };  // a poll takes no fault of the script
    // Takes one complete request from the front of pending; its answer, shaped by the
    // fault, goes into chunks.
    virtual Took Take(Bytes& pending, Fault fault, std::vector<Bytes>& chunks) = 0;
    // Silent, Noise, Split and Babble applied to an answer.
    static void Shape(Fault fault, const Bytes& answer, std::vector<Bytes>& chunks);
    // Whether a byte may start a request (the rest before it is dropped).
    virtual bool Start(uint8_t b) const = 0;
    mutable std::mutex m_;

private:
    Bytes pending_;
    std::deque<Fault> script_;
    size_t requests_ = 0;
};

class FxSim : public Simulator {
public:
    // Devices by VarDesc area (1 X ... 10 CN 32-bit), X and Y by bit ordinal.
    explicit FxSim(std::vector<uint8_t> stations);
    bool Bit(uint8_t station, char device, uint32_t ordinal) const;
    void SetBit(uint8_t station, char device, uint32_t ordinal, bool v);
    uint32_t Word(uint8_t station, uint16_t area, uint32_t address) const;  // areas 7-10
    void SetWord(uint8_t station, uint16_t area, uint32_t address, uint32_t v);

protected:
    Took Take(Bytes& pending, Fault fault, std::vector<Bytes>& chunks) override;
    bool Start(uint8_t b) const override { return b == 0x05; }

private:
    struct Memory {
        std::map<char, std::vector<uint8_t>> bits;  // X Y M S T C
        std::vector<uint16_t> d, tn, cn;
        std::vector<uint32_t> cn32;                 // C200-C255
    };
    std::map<uint8_t, Memory> mem_;
};

class HostSim : public Simulator {
public:
    explicit HostSim(std::vector<uint8_t> units);
    // The status byte "MS" reports (0 PROGRAM, 2 RUN, 3 MONITOR, further bits as given).
    void SetMode(uint8_t unit, uint8_t status);
    uint8_t Mode(uint8_t unit) const;
    // Memory letters as the header codes name them: R (IR/SR), H, L, J (AR), C, D.
    uint16_t Word(uint8_t unit, char memory, uint32_t address) const;
    void SetWord(uint8_t unit, char memory, uint32_t address, uint16_t v);
    size_t ModeChanges() const;

protected:
    Took Take(Bytes& pending, Fault fault, std::vector<Bytes>& chunks) override;
    bool Start(uint8_t b) const override { return b == '@'; }

private:
    struct Memory {
        uint8_t status = 3;
        std::map<char, std::vector<uint16_t>> words;
    };
    std::map<uint8_t, Memory> mem_;
    size_t modeChanges_ = 0;
};

class PpiSim : public Simulator {
public:
    explicit PpiSim(std::vector<uint8_t> stations);
    // Byte memory by S7 area code (0x84 V, 0x83 M, 0x81 I, 0x82 Q, 0x05 SM).
    uint8_t Byte(uint8_t station, uint8_t area, uint32_t address) const;
    void SetByte(uint8_t station, uint8_t area, uint32_t address, uint8_t v);
    // The S7 PDUs of the requests taken, for a decoder to look at.
    std::vector<Bytes> RequestPdus() const;

protected:
    Took Take(Bytes& pending, Fault fault, std::vector<Bytes>& chunks) override;
    bool Start(uint8_t b) const override { return b == 0x68 || b == 0x10; }

private:
    struct Memory {
        std::map<uint8_t, std::vector<uint8_t>> areas;
        Bytes answer;  // the data frame the next poll fetches
        Fault pollFault = Fault::None;
    };
    Bytes Answer(uint8_t station, Memory& m, const uint8_t* pdu, size_t n);
    std::map<uint8_t, Memory> mem_;
    std::vector<Bytes> pdus_;
};

// Serves a simulator over the master side of a pty until destroyed.
class PtyDevice {
public:
    PtyDevice(int fd, Simulator& sim);
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

private:
    void Loop();
    int fd_;
    Simulator& sim_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace nd::sim
