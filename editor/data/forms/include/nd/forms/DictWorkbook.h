// The project's process data as a workbook of four sheets ("数据词典", "IO变量", "变量组",
// "报警配置") and back, without windows: the sheets of an export, and an import that
// checks every sheet before it changes anything.
#pragma once

#include <string>
#include <vector>

#include "nd/ustring.h"
#include "nd/xls.h"

namespace nd {
class TDictMgr;
class TVarGroupMgr;
class TIOCfgMgr;
class INltNames;
namespace alarms {
class TAlarmMgr;
}
}  // namespace nd

namespace nd::forms {

inline constexpr const char16_t* kSheetDict = u"数据词典";
inline constexpr const char16_t* kSheetIO = u"IO变量";
inline constexpr const char16_t* kSheetGroups = u"变量组";
inline constexpr const char16_t* kSheetAlarms = u"报警配置";
inline constexpr const char16_t* kErrorHead = u"*Error*";
inline constexpr int kDictSheetCols = 11, kIOSheetCols = 16, kAlarmSheetCols = 28;

struct WorkbookData {
    TDictMgr* dict = nullptr;
    TVarGroupMgr* groups = nullptr;
    TIOCfgMgr* io = nullptr;
    alarms::TAlarmMgr* alarms = nullptr;   // none: an empty alarm sheet, alarm rows refused
    const INltNames* nlt = nullptr;
};

struct ExportOptions {
    bool sysVars = false;
    // Only the rows the grids show: the dictionary's group filter, the IO grid's device filter.
    bool filteredOnly = false;
    UString groupFilter, deviceFilter;
};

// The four sheets of an export, every cell a text cell.
std::vector<xls::Sheet> BuildExportSheets(const WorkbookData& data, const ExportOptions& opt);
// The workbook file; false with the reason (a sheet over kMaxRows rows: nothing written).
bool ExportWorkbook(const WorkbookData& data, const ExportOptions& opt, const std::string& path, UString& error);

struct ImportOptions {
    bool overwrite = false;       // "变量重名": "覆盖已有变量"
    bool autoFix = false;         // "变量属性错误": "自动修正"
    bool stopOnError = true;      // "遇到错误的处理": "停止导入"
    bool mergeGroups = true;      // "变量组导入选项": "导入合并"
};

struct ImportResult {
    bool ok = false;
    std::vector<UString> log;
    // The dictionary, IO and group sheets as read, the first two with their error column.
    std::vector<xls::Sheet> record;
    int dictCount = 0, ioCount = 0, alarmCount = 0;
};

// Reads the workbook's bytes and imports them. Every row of the dictionary, IO and alarm
// sheets is checked first; only when the import goes on (no refused row, or "继续下一项")
// are groups, variables, IO variables and alarms applied, and the changed managers marked.
ImportResult ImportWorkbookBytes(const WorkbookData& data, const ImportOptions& opt, std::span<const uint8_t> bytes);
ImportResult ImportWorkbook(const WorkbookData& data, const ImportOptions& opt, const std::string& path);

}  // namespace nd::forms
