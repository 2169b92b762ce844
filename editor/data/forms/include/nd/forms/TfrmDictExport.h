// The form "导入导出数据词典": its export page writes the workbook, its import page reads
// one back, writes the record workbook and the log. Made on first use, then reused.
#pragma once

#include <functional>
#include <string>

#include "nd/forms/DictWorkbook.h"

class QWidget;

namespace nd::forms {

struct DictExportContext {
    WorkbookData data;
    std::string projectFolder;               // UTF-8
    // The grids' current filters, for "只导出当前过滤显示的内容".
    std::function<UString()> groupFilter, deviceFilter;
    // The file to write (save) or read; "" on Cancel. None: the standard file dialogs.
    std::function<std::string(bool save)> askFile;
    // Shows the import log; none: the desktop's viewer of text files.
    std::function<void(const std::string& path)> showLog;
    QWidget* parent = nullptr;
};

DictExportContext& DictExportCtx();

// The export page; true when the form closed with OK.
bool ShowDictExport();
// Writes the backup DictImport_BAK.XLS in the project folder first, then the import page;
// true when the form closed with OK (the import succeeded).
bool ShowDictImport();

}  // namespace nd::forms
