// The grid file service's dialogs: asking for the file to import or export.
#pragma once

#include <QString>
#include <QWidget>

#include "nd/dialogs/GridFile.h"

namespace nd::dialogs {

inline constexpr const char16_t* kImportFilter = u"Excel 表格文件(*.XLS或*.CSV) (*.xls *.XLS *.csv *.CSV)";
inline constexpr const char16_t* kExportFilter = u"Excel XLS文件 (*.xls);;CSV表格文件(*.csv) (*.csv)";

// Asks for an .xls or .csv file and reads it into `work`; false with an empty name when
// the user cancels, the extension is neither, or reading fails.
bool ImportGridFile(QWidget* parent, TStrGrid& work, QString& fileName);
// Asks for a name (proposing one, ".xls" added when it has no extension) and writes the
// grid there; the name, or empty when cancelled, of another extension, or not written.
QString ExportGridFile(QWidget* parent, const TStrGrid& grid, const QString& proposed);

}  // namespace nd::dialogs
