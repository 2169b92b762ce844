// The runtime's reading of VarDB.dat and AlmGroup.dat, written from the runtime's
// description of these files and used to check what the editor writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace rt {

struct Var {
    int number = 0;          // 1-based
    uint16_t kind = 0;
    nd::UString name;
    uint32_t commentId = 0;
    uint16_t keepFlags = 0;
    int32_t iValue = 0, iMin = 0, iMax = 0, iDead = 0;
    double fValue = 0, fMin = 0, fMax = 0, fDead = 0;
    uint8_t dValue = 0;
    uint32_t textId = 0;
    int32_t keptIndex = 0;
    nd::UString startText;   // for string variables above 17
};

struct VarDb {
    int32_t version = 0;
    std::vector<Var> vars;
};

// 0 on success, 13 when reading failed. Texts by id come from the language table.
int LoadVarDb(const std::vector<uint8_t>& file, VarDb& out,
              const std::function<nd::UString(uint32_t)>& textById);

struct Group {
    int number = 0;
    nd::UString name;
    nd::UString code;
    int parent = -1;
};

// 0, or 6002 for an empty group line; groups read so far stay.
int LoadAlmGroups(const std::vector<uint8_t>& file, std::vector<Group>& out);

}  // namespace rt
