#include "nd/dialogs/GridFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "nd/files.h"

namespace nd::dialogs {

GridFileKind GridFileKindOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return GridFileKind::None;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext == ".XLS" ? GridFileKind::Xls : ext == ".CSV" ? GridFileKind::Csv : GridFileKind::None;
}

bool ReadGridFile(const std::string& path, TStrGrid& g) {
    g.Clear();
    g.SetSize(1, 1);
    const GridFileKind kind = GridFileKindOf(path);
    if (kind == GridFileKind::None) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    if (kind == GridFileKind::Csv) {
        TStrGrid read;
        ParseCsvFile(bytes, read);
        if (read.RowCount() == 0) return true;
        g = std::move(read);
        return true;
    }
    return false;  // the workbook codec is not in yet
}

bool WriteGridFile(const std::string& path, const TStrGrid& g) {
    const GridFileKind kind = GridFileKindOf(path);
    if (kind != GridFileKind::Csv) return false;
    const std::vector<uint8_t> bytes = shell::CsvFileBytes(g);
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

void CopyGridCells(const TStrGrid& source, TStrGrid& target) { target = source; }

}  // namespace nd::dialogs
