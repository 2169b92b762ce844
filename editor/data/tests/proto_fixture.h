// Helpers of the driver, device and IO variable tests: the errors shown, archive texts and
// a small installation folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "nd/DataServices.h"
#include "nd/Protocol.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"

// Collects the errors shown while it lives.
struct ReportLog {
    ReportLog() {
        old = nd::SetReportSink([this](nd::ReportKind k, const nd::UString& t) {
            (k == nd::ReportKind::Error ? errors : others).push_back(nd::ToUtf8(t));
        });
    }
    ~ReportLog() { nd::SetReportSink(old); }
    std::string Joined() const {
        std::string s;
        for (const auto& e : errors) s += e + " | ";
        return s;
    }
    std::vector<std::string> errors, others;
    nd::ReportSink old;
};

namespace testxml {

// An XML object archive holding the given nodes.
inline std::string Archive(const std::string& nodes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_OBJ_STORE>" + nodes + "</XML_OBJ_STORE>";
}

// Writes a file inside the folder, making its subfolders.
inline std::string Put(const nd::test::TempDir& dir, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
    return dir.Write(name, bytes);
}

inline const char* kSmallCatalogue = R"(
<PubParams Count="1"><Item0 PType="I" Name="超时" IntName="TimeOut" Def="1000" Min="10" Max="60000"/></PubParams>
<ComParams Count="2"><Item0 PType="I" Name="串口号" IntName="ComNumber" Def="1" Min="1" Max="256"/>
  <Item1 PType="E" Name="校验" IntName="Parity" Def="None" Min="0" Max="2" V1="None" V2="Odd" V3="Even"/></ComParams>
<NetParams Count="2"><Item0 PType="A" Name="IP" IntName="IpAddr" Def="127.0.0.1"/>
  <Item1 PType="I" Name="端口" IntName="HostPort" Def="502" Min="1" Max="65535"/></NetParams>
<OpcParams Count="2"><Item0 PType="P" Name="OPC服务器名称" IntName="ServerProgID"/>
  <Item1 PType="S" Name="主机" IntName="HostAddr"/></OpcParams>)";

inline bool InstallCatalogue(const nd::test::TempDir& dir, const std::string& sections) {
    Put(dir, "IDATA/PROT.INIT", Archive(sections));
    return true;
}

// The installation's catalogue, read once.
inline const nd::TProtocolMgr& Installed() {
    static nd::TProtocolMgr cat = [] {
        nd::TProtocolMgr c;
        c.Load(nd::FromUtf8(ND_INSTALLDATA_DIR));
        return c;
    }();
    return cat;
}

struct Msgs : nd::ICompileMsgs {
    std::vector<nd::TCompileMsg> all;
    void AddCompileMsg(const nd::TCompileMsg& m) override { all.push_back(m); }
    int Count(int level) const {
        int n = 0;
        for (const auto& m : all) n += m.level == level;
        return n;
    }
};

}  // namespace testxml
