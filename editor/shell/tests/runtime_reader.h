// The runtime's side of the files this editor writes, as the runtime reads them: the
// languages of MultiLang.dat and the options of project.ndeprj. Written from the
// runtime's loading rules, not from the editor's writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace rtreader {

// The runtime's language manager over one MultiLang.dat.
class Languages {
public:
    explicit Languages(std::string path) : path_(std::move(path)) {}
    // 0, 10 or 6002, as the runtime answers.
    int SelectLanguage(int n);
    // Text number n (top 8 bits cleared); number 0 is empty; none beyond the block.
    std::optional<nd::UString> GetText(uint32_t n) const;
    int Current() const { return current_; }
    int Reads() const { return reads_; }

private:
    std::string path_;
    int current_ = 30;
    int reads_ = 0;
    bool headerRead_ = false;
    uint32_t mask_ = 0;
    std::vector<uint32_t> offsets_;
    std::vector<uint8_t> block_;
};

// What the runtime takes from project.ndeprj.
struct ProjectOptions {
    int ScrWidth = 0, ScrHeight = 0;
    int TimeBase = 500;
    nd::UString Title;
    int UseSound = 0, UseIntKeyBoard = 0, UseInfoLog = 0, ForbidExitRuntime = 0, ForbidTaskSwitch = 0;
    int RunDefLang = 0;
    std::vector<nd::UString> StartPictures;  // RunAutoOpen exactly "1", in list order
    int PicCount = 0;
    struct DateFmt {
        nd::UString Name, LongDate, ShortDate, LongTime, ShortTime;
    };
    std::vector<DateFmt> DateFmts;  // the Lang%d children found
    int AlarmSaveToFile = 0, AlarmRTBufCount = 0, AlarmKeepTime = 0, AlarmPri = 0, AlarmInterval = 0;
    nd::UString AlmGroupName;
    int LogSaveToFile = 0, LogKeepTime = 0, LogInterval = 0;
    bool Found = false;  // the document could be read
};
ProjectOptions ReadProject(const std::string& path);

}  // namespace rtreader
