/*
 * Maps a path's extension to a grid file kind and converts between bytes and a TStrGrid for CSV or
 * workbook files. Reading goes through ReadGridBytes, which first resets the target to one empty
 * cell and replaces it only with a non-empty parsed table; ReadGridFile adds loading from disk.
 * Writing goes through GridBytes, and WriteGridFile adds writing to disk.
 */
#include "nd/dialogs/GridFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "nd/files.h"
#include "nd/xls.h"

namespace nd::dialogs {

GridFileKind GridFileKindOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory name, so "dir.v2/data" gives None.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return GridFileKind::None;
    std::string ext = path.substr(dot);
    // The cast to unsigned char keeps toupper defined for bytes above 127. With this, "x.Csv"
    // matches ".CSV".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext == ".XLS" ? GridFileKind::Xls : ext == ".CSV" ? GridFileKind::Csv : GridFileKind::None;
}

bool ReadGridBytes(GridFileKind kind, std::span<const uint8_t> bytes, TStrGrid& g) {
    g.Clear();
    // The reset comes before parsing so that every return, including a failed workbook or an
    // unknown kind, leaves a 1x1 grid.
    g.SetSize(1, 1);
    TStrGrid read;
    if (kind == GridFileKind::Csv) {
        shell::ParseCsvFile(bytes, read);
    } else if (kind == GridFileKind::Xls) {
        xls::Table t;
        if (!xls::ReadWorkbook(bytes, t)) return false;
        // The column count comes from the first row. An empty table gives 0 by 0, which the check
        // below then discards.
        read.SetSize(int(t.size()), t.empty() ? 0 : int(t[0].size()));
        for (size_t r = 0; r < t.size(); ++r) read.Row(int(r)) = std::move(t[r]);
    } else {
        return false;
    }
    // An empty parse keeps the one-cell grid and still returns true.
    if (read.RowCount() > 0 && read.ColCount() > 0) g = std::move(read);
    return true;
}

bool ReadGridFile(const std::string& path, TStrGrid& g) {
    std::vector<uint8_t> bytes;
    const GridFileKind kind = GridFileKindOf(path);
    if (kind == GridFileKind::None || !ReadWholeFile(path, bytes)) {
        g.Clear();
        g.SetSize(1, 1);
        return false;
    }
    return ReadGridBytes(kind, bytes, g);
}

bool GridBytes(GridFileKind kind, const TStrGrid& g, std::vector<uint8_t>& out) {
    if (kind == GridFileKind::Csv) {
        out = shell::CsvFileBytes(g);
        return true;
    }
    // CSV always succeeds. Kind None, or a failure in the workbook writer, gives false.
    return kind == GridFileKind::Xls && xls::WriteWorkbook(g.Rows(), out);
}

bool WriteGridFile(const std::string& path, const TStrGrid& g) {
    std::vector<uint8_t> bytes;
    return GridBytes(GridFileKindOf(path), g, bytes) && WriteWholeFile(path, bytes.data(), bytes.size());
}

void CopyGridCells(const TStrGrid& source, TStrGrid& target) { target = source; }

}  // namespace nd::dialogs
