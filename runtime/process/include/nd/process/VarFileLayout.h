// vardb.dat and VarIO.dat as the runtime reads them, every count, index and offset
// checked against the file (13 when one does not fit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nd/ustring.h"

namespace nd::rt {

constexpr size_t kVarDbHeader = 128, kVarDbRecord = 128, kVarDbKeptBlock = 256;
constexpr size_t kVarIOHeader = 64, kVarIORecord = 64;
// The editor writes register names in blocks of 128 units.
constexpr size_t kVarIONameBlock = 256;
constexpr size_t kVarIORecordRead = 44;

struct VarDbRecord {
    uint16_t kind = 0;
    UString name;
    uint32_t commentId = 0;
    uint16_t keep = 0;
    int32_t i = 0, iMin = 0, iMax = 0, iDead = 0;
    double r = 0, rMin = 0, rMax = 0, rDead = 0;
    uint32_t textId = 0;
    int32_t keptIndex = -1;
    bool kept = false;  // text holds the kept-text block
    UString text;
};

struct VarDbImage {
    uint32_t count = 0;
    uint32_t keptBlocks = 0;
    std::vector<VarDbRecord> records;
};

struct VarIORecord {
    uint8_t raw[kVarIORecordRead] = {};
    int32_t devNo = 0;
    int32_t varIndex = -1;
    uint16_t area = 0, dataType = 0, flags = 0, conv = 0;
    int32_t scanPeriod = 0, address = 0;
    double minRaw = 0, maxRaw = 0;
    bool hasName = false;
    UString regName;
};

// 0 or 13. The first 17 records must be the system variables' kinds.
int ParseVarDb(const uint8_t* data, size_t size, VarDbImage& out);
// 0 or 13. Dictionary indices are checked by the loader, which knows the dictionary.
int ParseVarIO(const uint8_t* data, size_t size, std::vector<VarIORecord>& out);

}  // namespace nd::rt
