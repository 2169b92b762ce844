// Non-linear conversion tables of LinearTable.dat: raw to engineering value and back by
// interpolation between a table's points, clamped at its ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nd::rt {

struct NltTable {
    int32_t number = 0;
    int32_t convType = 0;  // the editor's one-way/two-way mark; kept
    std::vector<std::pair<double, double>> points;  // raw, engineering
};

class CNltMgr {
public:
    // Reads LinearTable.dat of the folder; a missing or unreadable file gives no tables.
    void Load(const std::string& projectDir);
    // Tables read whole, with at least one point, in file order; the rest of a damaged
    // file is not used.
    void LoadBytes(const uint8_t* data, size_t size);
    void Free() { tables_.clear(); }
    size_t Count() const { return tables_.size(); }

    // Nothing when no usable table has that number: the caller refuses the value.
    std::optional<double> RawToEng(int32_t table, double raw) const;
    std::optional<double> EngToRaw(int32_t table, double eng) const;

private:
    const NltTable* Find(int32_t number) const;
    std::vector<NltTable> tables_;
};

}  // namespace nd::rt
