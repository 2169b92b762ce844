/*
 * Opens a file dialog and reads or writes a grid table through the grid file service, using the
 * header's filters.
 */
#include "GridFileDlg.h"

#include <QFileDialog>
#include <QFileInfo>

namespace nd::dialogs {

// The work grid is emptied and set to one cell before the dialog opens, so a cancel or failed read
// still leaves it in that state.
bool ImportGridFile(QWidget* parent, TStrGrid& work, QString& fileName) {
    work.Clear();
    work.SetSize(1, 1);
    fileName = QFileDialog::getOpenFileName(parent, QString(), QString(), QString::fromUtf16(kImportFilter));
    // A cancelled dialog and a failed read both clear the name and return false.
    if (fileName.isEmpty() || !ReadGridFile(fileName.toStdString(), work)) {
        fileName.clear();
        return false;
    }
    return true;
}

QString ExportGridFile(QWidget* parent, const TStrGrid& grid, const QString& proposed) {
    QString name = proposed;
    // ".xls" is added only to a non-empty name without an extension: "report" becomes
    // "report.xls", while "data.csv" stays as it is.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".xls");
    // The dialog asks before an existing file is overwritten.
    const QString file = QFileDialog::getSaveFileName(parent, QString(), name, QString::fromUtf16(kExportFilter));
    // An empty result means the dialog was cancelled or writing failed.
    if (file.isEmpty() || !WriteGridFile(file.toStdString(), grid)) return {};
    return file;
}

}  // namespace nd::dialogs
