// The S7 PDUs PpiBus sends, wrapped in TPKT and COTP by text2pcap, read by tshark's s7comm
// dissector: the areas, addresses and transport sizes meant, and nothing malformed. The
// dissector is an independent reading of the S7 services, not of the PPI framing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nd/drv/ppi.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"

namespace nd::drv::ppi {
namespace {

std::string Which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    return "";
}

struct DecodeCase {
    const char* name;
    uint16_t area;
    uint32_t address;
    uint16_t type;
    bool write;
    // What the dissector must read: function, area, DB, byte, bit, transport size, length.
    std::string fields;
};

const DecodeCase kCases[] = {
    {"read_v_word", 1, 102, ND_INT16, false, "0x04\t0x84\t1\t102\t0\t2\t2"},
    {"read_v_bit_of_a_word", 2, 8 * 301 + 5, ND_BIT, false, "0x04\t0x84\t1\t300\t0\t2\t2"},
    {"read_m_dword", 3, 4, ND_INT32, false, "0x04\t0x83\t0\t4\t0\t2\t4"},
    {"read_i_byte", 5, 3, ND_UINT8, false, "0x04\t0x81\t0\t2\t0\t2\t2"},
    {"read_q_bit", 8, 8 * 1 + 7, ND_BIT, false, "0x04\t0x82\t0\t0\t0\t2\t2"},
    {"read_sm_byte", 9, 28, ND_UINT8, false, "0x04\t0x05\t0\t28\t0\t2\t2"},
    {"write_v_dword", 1, 200, ND_FLOAT32, true, "0x05\t0x84\t1\t200\t0\t2\t4"},
    {"write_v_bit", 2, 8 * 130 + 3, ND_BIT, true, "0x05\t0x84\t1\t130\t3\t1\t1"},
    {"write_q_byte", 7, 1, ND_INT8, true, "0x05\t0x82\t0\t1\t0\t2\t1"},
    {"write_m_bit", 4, 8 * 10 + 1, ND_BIT, true, "0x05\t0x83\t0\t10\t1\t1\t1"},
};

TEST(S7Decode, PdusReadByTheS7commDissector) {
    const std::string text2pcap = Which("text2pcap"), tshark = Which("tshark");
    // Not a silent skip: scripts/setup.sh installs both.
    ASSERT_FALSE(text2pcap.empty() || tshark.empty()) << "tshark and text2pcap are needed (scripts/setup.sh)";
    nd::test::TempDir tmp("nd-s7decode");
    const std::string hex = tmp.Path() + "/pdus.txt", pcap = tmp.Path() + "/pdus.pcap";
    std::ofstream out(hex);
    for (const DecodeCase& c : kCases) {
        NdPortHandle port = AddPort(u"COM1", nullptr);
        const char16_t* dp[] = {u"2", nullptr};
        NdDeviceHandle dev = AddDevice(port, u"PLC", dp);
        NdVarDesc d{};
        d.area = c.area;
        d.address = c.address;
        d.dataType = c.type;
        d.device = dev;
        NdItemNode n{};
        n.desc = &d;
        n.value.bits = 0x3FC00000;
        ASSERT_TRUE(AddNode(*FromHandle<Device>(dev), &n, c.write)) << c.name;
        uint8_t frame[kMaxFrame];
        const size_t len = BuildRequest(*FromHandle<Device>(dev), 0x0100, frame);
        // The PDU sits between the PPI header (7 bytes) and the FCS and ED.
        std::vector<uint8_t> tpkt = {3, 0, 0, uint8_t(len - 9 + 7), 2, 0xF0, 0x80};
        tpkt.insert(tpkt.end(), frame + 7, frame + len - 2);
        out << "0000";
        for (uint8_t b : tpkt) {
            char h[4];
            std::snprintf(h, sizeof h, " %02x", b);
            out << h;
        }
        out << "\n";
        DeleteDevice(dev);
        DeletePort(port);
    }
    out.close();
    nd::test::Child wrap({text2pcap, "-q", "-T", "40000,102", hex, pcap});
    ASSERT_EQ(wrap.Finish(), 0);
    nd::test::Child read({tshark, "-r", pcap, "-d", "tcp.port==102,tpkt", "-T", "fields", "-e", "s7comm.param.func", "-e",
                          "s7comm.param.item.area", "-e", "s7comm.param.item.db", "-e",
                          "s7comm.param.item.address.byte", "-e", "s7comm.param.item.address.bit", "-e",
                          "s7comm.param.item.transp_size", "-e", "s7comm.param.item.length", "-e", "_ws.malformed",
                          "-e", "_ws.expert.severity"});
    std::string text, err;
    ASSERT_EQ(read.Finish(&text, &err), 0) << err;
    std::stringstream lines(text);
    std::string line;
    for (const DecodeCase& c : kCases) {
        ASSERT_TRUE(std::getline(lines, line)) << c.name;
        // Two empty fields at the end: nothing malformed, no expert notes.
        EXPECT_EQ(line, c.fields + "\t\t") << c.name;
    }
}

}  // namespace
}  // namespace nd::drv::ppi
