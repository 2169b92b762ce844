/*
 * Imports and exports the data dictionary as an Excel workbook through one dialog whose two pages
 * are chosen by ShowDictExport and ShowDictImport. Both read DictExportContext for the data, the
 * project folder and optional callbacks that replace the file dialog and the log viewer. Export
 * writes the workbook and optionally a device XML beside it. Import first backs up the current
 * dictionary in the project folder, then imports with the chosen options, writes a record workbook
 * and a UTF-8 log, and opens the log. The action buttons close the dialog themselves, since OK is
 * hidden.
 */
#include "nd/forms/TfrmDictExport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>

#include <QPointer>
#include "nd/DeviceMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/ui/dlgbase.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::forms {

namespace {

using ui::FromQ;
using ui::ToQ;

// The path without its extension, then the suffix.
std::string WithSuffix(const std::string& path, const char* suffix) {
    // Only '/' counts as a separator, and the extension is whatever follows the last dot of the
    // final component. For example, "a/b.xls" plus "_Dev.xml" gives "a/b_Dev.xml", and "a.d/b"
    // gives "a.d/b_Dev.xml".
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? path.substr(0, dot) : path) + suffix;
}

std::string AskFile(bool save, QWidget* parent) {
    const DictExportContext& c = DictExportCtx();
    // The callback, when set, replaces the dialog. Both callers treat an empty result as
    // cancelled.
    if (c.askFile) return c.askFile(save);
    const QString filter = ToQ(u"Excel文件(*.XLS)");
    QString f;
    if (save) {
        QFileDialog dlg(parent, QString(), ToQ(u"导出数据词典"), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // XLS is appended when the user types a name with no extension.
        dlg.setDefaultSuffix(QStringLiteral("XLS"));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) f = dlg.selectedFiles().first();
    } else {
        f = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    }
    return f.toStdString();
}

class TfrmDictExport final : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmDictExport(QWidget* parent) : TfrmCommonDlgBase(parent) {
        setObjectName(QStringLiteral("TfrmDictExport"));
        setWindowTitle(ToQ(u"导入导出数据词典"));
        setFixedSize(460, 330);
        pages = new QStackedWidget(this);
        pages->setGeometry(0, 0, 460, 280);
        auto* exp = new QWidget(pages);
        cbExpDev = Check(exp, u"同时导出IO设备文件(*.XML)", "cbExpDev", 40);
        // Hidden, so it keeps its initial unchecked state unless code checks it; export still
        // reads it.
        cbExpDev->hide();
        chkSysVar = Check(exp, u"包含系统变量", "chkSysVar", 70);
        chkFilteredOnly = Check(exp, u"只导出当前过滤显示的内容", "chkFilteredOnly", 100);
        btnExport = new QPushButton(ToQ(u"执行导出"), exp);
        btnExport->setObjectName(QStringLiteral("btnExport"));
        btnExport->setGeometry(40, 150, 120, 28);
        connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
        pages->addWidget(exp);
        auto* imp = new QWidget(pages);
        // The second entry of each group turns on the option read in btnImportClick. The defaults
        // leave overwrite and auto-fix off, and stop-on-error and group merging on.
        Radios(imp, u"变量重名", "rgDup", u"作为错误", u"覆盖已有变量", 0, {12, 8}, rgDup);
        Radios(imp, u"变量属性错误", "rgAttr", u"作为错误", u"自动修正", 0, {236, 8}, rgAttr);
        Radios(imp, u"遇到错误的处理", "rgOnError", u"继续下一项", u"停止导入", 1, {12, 100}, rgOnError);
        Radios(imp, u"变量组导入选项", "rgGroups", u"不导入", u"导入合并", 1, {236, 100}, rgGroups);
        btnImport = new QPushButton(ToQ(u"执行导入"), imp);
        btnImport->setObjectName(QStringLiteral("btnImport"));
        btnImport->setGeometry(12, 200, 120, 28);
        connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
        pages->addWidget(imp);
        PlaceButtons({280, 290}, {364, 290});
        // The dialog therefore closes with OK only after a successful export or import.
        btnDlgOk->hide();
    }

    bool ShowExport() {
        setWindowTitle(ToQ(u"导出数据词典"));
        pages->setCurrentIndex(0);
        return ShowModal() == ui::mrOk;
    }
    bool ShowImport() {
        setWindowTitle(ToQ(u"导入数据词典"));
        pages->setCurrentIndex(1);
        return ShowModal() == ui::mrOk;
    }

    QStackedWidget* pages;
    QCheckBox *cbExpDev, *chkSysVar, *chkFilteredOnly;
    QRadioButton *rgDup[2], *rgAttr[2], *rgOnError[2], *rgGroups[2];
    QPushButton *btnExport, *btnImport;

private:
    static QCheckBox* Check(QWidget* p, const char16_t* text, const char* name, int y) {
        auto* c = new QCheckBox(ToQ(text), p);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(40, y, 360, 24);
        return c;
    }
    // A group of two entries, the default one checked.
    static void Radios(QWidget* p, const char16_t* title, const char* name, const char16_t* a, const char16_t* b,
                       int def, QPoint at, QRadioButton* (&out)[2]) {
        auto* box = new QGroupBox(ToQ(title), p);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(at.x(), at.y(), 212, 84);
        const char16_t* texts[2] = {a, b};
        for (int i = 0; i < 2; ++i) {
            out[i] = new QRadioButton(ToQ(texts[i]), box);
            out[i]->setObjectName(QString::fromLatin1(name) + QString::number(i));
            out[i]->setGeometry(12, 22 + 28 * i, 190, 24);
        }
        out[def]->setChecked(true);
    }

    void btnExportClick() {
        const DictExportContext& c = DictExportCtx();
        // Cancelling the file choice closes the dialog as cancelled. A failed export shows the
        // error and leaves the dialog open.
        const std::string path = AskFile(true, this);
        if (path.empty()) {
            SetModalResult(ui::mrCancel);
            return;
        }
        ExportOptions o;
        o.sysVars = chkSysVar->isChecked();
        o.filteredOnly = chkFilteredOnly->isChecked();
        // The group and device filters are fetched from the callbacks at export time.
        if (c.groupFilter) o.groupFilter = c.groupFilter();
        if (c.deviceFilter) o.deviceFilter = c.deviceFilter();
        UString error;
        if (!ExportWorkbook(c.data, o, path, error)) {
            ui::ShowError(error);
            return;
        }
        // The device file is written next to the workbook, with "_Dev.xml" in place of the
        // workbook's extension.
        if (cbExpDev->isChecked() && c.data.io && c.data.io->Devices())
            c.data.io->Devices()->SaveToFile(FromUtf8(WithSuffix(path, "_Dev.xml")));
        SetModalResult(ui::mrOk);
    }

    void btnImportClick() {
        const DictExportContext& c = DictExportCtx();
        const std::string path = AskFile(false, this);
        // A chosen file that does not exist is treated like cancelling.
        if (path.empty() || !FileExists(path)) {
            SetModalResult(ui::mrCancel);
            return;
        }
        ImportOptions o;
        o.overwrite = rgDup[1]->isChecked();
        o.autoFix = rgAttr[1]->isChecked();
        o.stopOnError = rgOnError[1]->isChecked();
        o.mergeGroups = rgGroups[1]->isChecked();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ImportResult r = ImportWorkbook(c.data, o, path);
        r.log.push_back(r.ok ? u"导入成功！" : u"导入失败！");
        if (!r.record.empty()) {
            // The import record goes next to the workbook as <name>_Import.XLS, and the log says
            // whether it was written.
            const std::string rec = WithSuffix(path, "_Import.XLS");
            std::vector<uint8_t> bytes;
            const bool written = xls::WriteSheets(r.record, bytes) && WriteWholeFile(rec, bytes);
            r.log.push_back((written ? u"成功生成导入记录文件: " : u"生成导入记录文件失败: ") + FromUtf8(rec));
        }
        // The log starts with a UTF-8 byte order mark, and each line ends in CRLF.
        std::string text = "\xEF\xBB\xBF";
        for (const UString& l : r.log) text += ToUtf8(l) + "\r\n";
        const std::string logPath = c.projectFolder + "/ImportLog.txt";
        // ImportLog.txt in the project folder is rewritten on every import, and the write result
        // is not checked.
        WriteWholeFile(logPath, text.data(), text.size());
        QGuiApplication::restoreOverrideCursor();
        if (c.showLog) c.showLog(logPath);
        else QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(logPath)));
        // A failed import closes the dialog as cancelled instead of offering a retry.
        SetModalResult(r.ok ? ui::mrOk : ui::mrCancel);
    }
};

// Works like Once but creates the dialog under DictExportCtx().parent instead of Context().parent.
TfrmDictExport& Form() {
    static QPointer<TfrmDictExport> f;
    if (!f) f = new TfrmDictExport(DictExportCtx().parent);
    return *f;
}

}  // namespace

DictExportContext& DictExportCtx() {
    static DictExportContext c;
    return c;
}

bool ShowDictExport() { return Form().ShowExport(); }

bool ShowDictImport() {
    const DictExportContext& c = DictExportCtx();
    // The backup always includes system variables. If it cannot be written, only a warning is
    // shown and import still goes ahead. The device file is backed up only when the workbook was
    // written.
    const std::string bak = c.projectFolder + "/DictImport_BAK.XLS";
    ExportOptions o;
    o.sysVars = true;
    UString error;
    if (!ExportWorkbook(c.data, o, bak, error)) ui::ShowWarning(CrtFormat(u"无法生成备份文件[%s], 文件被占用", FromUtf8(bak).c_str()));
    else if (c.data.io && c.data.io->Devices()) c.data.io->Devices()->SaveToFile(FromUtf8(WithSuffix(bak, "_Dev.xml")));
    return Form().ShowImport();
}

}  // namespace nd::forms
