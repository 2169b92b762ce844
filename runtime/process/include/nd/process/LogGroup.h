// Data logging groups from VarLogs.dat: members recorded periodically or on a change
// beyond their dead band, while the group's condition is not 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "nd/process/AppScript.h"
#include "nd/runtime/RtInterfaces.h"
#include "nd/ustring.h"

namespace nd::rt {

class CRealDB;
class CDataRecDB;

struct CNdLogVar {
    UString name;
    int32_t changeMode = 0;  // 1 on change, 0 periodic
    ScriptLink condition;    // no tokens: no condition
    int32_t count = 0;
    int32_t intervalMs = 0;
    std::vector<uint16_t> vars;  // 0: the name is not in the dictionary
    std::vector<double> deadBands, last;
    uint64_t nextDue = 0;  // monotonic milliseconds, so a long run never wraps
};

class CLogGroups {
public:
    CLogGroups(CRealDB& db, const IClock& clock) : db_(db), clock_(clock) {}

    // 0 (also without VarLogs.dat), 3 when the file cannot be read.
    int LoadVarLogs(const std::string& projectDir);
    // The content of the file, unscrambled; false on a malformed stream.
    bool Read(std::span<const uint8_t> payload);
    void RecordDataGroups(CDataRecDB& store);
    void RecordOnChange(uint32_t link, double value, CDataRecDB& store);
    int GetDataGroupCount() const { return int(groups_.size()); }
    const std::vector<CNdLogVar>& Groups() const { return groups_; }
    void FreeAll() { groups_.clear(); }

private:
    bool ConditionHolds(const CNdLogVar& g) const;
    double NowOle() const;

    CRealDB& db_;
    const IClock& clock_;
    std::vector<CNdLogVar> groups_;
};

}  // namespace nd::rt
