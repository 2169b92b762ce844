// The device dialog (the new-port wizard, the port's and the device's parameters) and the
// device picker.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "nd/OpcAccess.h"
#include "FormOnce.h"
#include "nd/forms/DataForms.h"
#include "nd/numtext.h"
#include "nd/ui/dlgbase.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::forms {

namespace {

using ui::FromQ;
using ui::ToQ;
using ParamDefs = std::vector<std::unique_ptr<TCustomParam>>;

// A drop-down that fills itself when it opens.
class PopupCombo final : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called just before the list opens; the OPC server row uses it to refill the list each time.
    std::function<void()> beforePopup;
    void showPopup() override {
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
};

// A value list editor: one row per definition, the name and the value.
class ParamGrid final : public QTableWidget {
public:
    ParamGrid(QWidget* parent, const char* name, const char16_t* keyTitle, const char16_t* valueTitle)
        : QTableWidget(0, 2, parent) {
        setObjectName(QString::fromLatin1(name));
        setHorizontalHeaderLabels({ToQ(keyTitle), ToQ(valueTitle)});
        horizontalHeader()->setStretchLastSection(true);
        verticalHeader()->hide();
    }

    // Keeps a pointer to defs, which Named, Check and the edit handler later index by row. Values
    // are matched to defs by position, and a missing value shows as empty. The key column is made
    // non-editable, and the grid is disabled when there are no definitions.
    void Fill(const ParamDefs& defs, const std::vector<UString>& values) {
        defs_ = &defs;
        setRowCount(0);
        setEnabled(!defs.empty());
        opcRow = -1;
        for (size_t i = 0; i < defs.size(); ++i) {
            const TCustomParam& d = *defs[i];
            const int r = rowCount();
            insertRow(r);
            auto* key = new QTableWidgetItem(ToQ(d.Name));
            key->setFlags(Qt::ItemIsEnabled);
            setItem(r, 0, key);
            const QString value = ToQ(i < values.size() ? values[i] : UString());
            // Types L, E and P get a drop-down, and only P is editable. The last P row becomes
            // opcRow. A value missing from the list is added when it is a P row or is non-empty,
            // so the current text can be shown. The item under the widget holds the initial text.
            if (d.PType == u'L' || d.PType == u'E' || d.PType == u'P') {
                auto* cb = new PopupCombo(this);
                cb->setEditable(d.PType == u'P');
                if (d.PType == u'P') opcRow = r;
                for (const UString& v : d.Values) cb->addItem(ToQ(v));
                if (cb->findText(value) < 0 && (d.PType == u'P' || !value.isEmpty())) cb->addItem(value);
                cb->setCurrentText(value);
                setCellWidget(r, 1, cb);
                setItem(r, 1, new QTableWidgetItem(value));
            } else {
                setItem(r, 1, new QTableWidgetItem(value));
            }
        }
    }
    // Looks up each definition's IntName in the named list, then fills by position.
    void FillNamed(const ParamDefs& defs, const NamedValues& list) {
        std::vector<UString> values;
        for (const auto& d : defs) values.push_back(GetNamedValue(list, d->IntName));
        Fill(defs, values);
    }
    // A drop-down's text takes precedence over the cell item.
    UString Value(int row) const {
        if (auto* cb = qobject_cast<QComboBox*>(cellWidget(row, 1))) return FromQ(cb->currentText());
        const QTableWidgetItem* it = item(row, 1);
        return it ? FromQ(it->text()) : UString();
    }
    void SetValue(int row, const UString& v) {
        if (auto* cb = qobject_cast<QComboBox*>(cellWidget(row, 1))) cb->setCurrentText(ToQ(v));
        else item(row, 1)->setText(ToQ(v));
    }
    std::vector<UString> Positional() const {
        std::vector<UString> out;
        for (int r = 0; r < rowCount(); ++r) out.push_back(Value(r));
        return out;
    }
    // Writes IntName=value for each row. Before any Fill the grid has no rows, so defs_ is not
    // read.
    NamedValues Named() const {
        NamedValues out;
        for (int r = 0; r < rowCount(); ++r) out.push_back((*defs_)[size_t(r)]->IntName + u"=" + Value(r));
        return out;
    }
    // The first refused cell: its message, the cell made current for correction.
    bool Check() {
        // Stops at the first refused row. A grid never filled passes.
        for (int r = 0; defs_ && r < rowCount(); ++r)
            if (auto bad = CheckParamValue(*(*defs_)[size_t(r)], Value(r))) {
                ui::ShowError(*bad);
                setCurrentCell(r, 1);
                return false;
            }
        return true;
    }
    const ParamDefs* Defs() const { return defs_; }
    int opcRow = -1;

private:
    const ParamDefs* defs_ = nullptr;
};

class TfrmDeviceCfg final : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmDeviceCfg(QWidget* parent) : TfrmCommonDlgBase(parent) {
        setObjectName(QStringLiteral("TfrmDeviceCfg"));
        setWindowTitle(ToQ(u"通讯设备配置"));
        setFixedSize(376, 419);
        pages = new QTabWidget(this);
        pages->setObjectName(QStringLiteral("pages"));
        pages->setGeometry(0, 0, 376, 376);
        auto* s1 = new QWidget, *s2 = new QWidget, *s3 = new QWidget;
        pages->addTab(s1, ToQ(u"选择通讯协议"));
        pages->addTab(s2, ToQ(u"端口参数"));
        pages->addTab(s3, ToQ(u"设备参数"));
        cbProtocol = new QComboBox(s1);
        cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
        cbProtocol->setGeometry(8, 8, 352, 24);
        Info = new QPlainTextEdit(s1);
        Info->setObjectName(QStringLiteral("Info"));
        Info->setReadOnly(true);
        Info->setLineWrapMode(QPlainTextEdit::NoWrap);
        Info->setGeometry(8, 40, 352, 140);
        PrtlParam = new ParamGrid(s1, "PrtlParam", u"协议参数", u"参数值");
        PrtlParam->setGeometry(8, 188, 352, 150);
        PubParam = new ParamGrid(s2, "PubParam", u"通讯公共参数", u"数值");
        PubParam->setGeometry(8, 8, 352, 160);
        ComParam = new ParamGrid(s2, "ComParam", u"端口特定参数", u"数值");
        ComParam->setGeometry(8, 176, 352, 160);
        new QLabel(ToQ(u"设备名称："), s3);
        edtDevName = new QLineEdit(s3);
        edtDevName->setObjectName(QStringLiteral("edtDevName"));
        edtDevName->setGeometry(88, 8, 272, 24);
        auto* lc = new QLabel(ToQ(u"设备描述："), s3);
        lc->move(0, 44);
        edtDevComment = new QPlainTextEdit(s3);
        edtDevComment->setObjectName(QStringLiteral("edtDevComment"));
        edtDevComment->setTabChangesFocus(false);
        edtDevComment->setGeometry(88, 40, 272, 80);
        DevParam = new ParamGrid(s3, "DevParam", u"设备参数", u"参数值");
        DevParam->setGeometry(8, 128, 352, 210);
        pre1 = new QPushButton(ToQ(u"上一步"), this);
        pre1->setObjectName(QStringLiteral("pre1"));
        pre1->setGeometry(8, 384, 75, 25);
        next1 = new QPushButton(ToQ(u"下一步"), this);
        next1->setObjectName(QStringLiteral("next1"));
        next1->setGeometry(92, 384, 75, 25);
        PlaceButtons({208, 384}, {292, 384});
        // The step buttons move one page at a time within pages 0 to 2.
        connect(pre1, &QPushButton::clicked, this, [this] {
            if (pages->currentIndex() > 0) ShowSheet(pages->currentIndex() - 1);
        });
        connect(next1, &QPushButton::clicked, this, [this] {
            if (pages->currentIndex() < 2) ShowSheet(pages->currentIndex() + 1);
        });
        // A protocol choice rebuilds the port only in wizard mode and never while Execute fills
        // the form.
        connect(cbProtocol, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_ && mode_ == 0) ApplyProtocol();
        });
        for (ParamGrid* g : {PrtlParam, PubParam, ComParam, DevParam})
            connect(g, &QTableWidget::itemChanged, this, [this, g](QTableWidgetItem* it) {
                if (filling_ || it->column() != 1 || !g->Defs()) return;
                if (auto bad = CheckParamValue(*(*g->Defs())[size_t(it->row())], FromQ(it->text()))) {
                    ui::ShowError(*bad);
                    g->setCurrentItem(it);
                }
            });
    }

    bool Execute(int mode, TDevicePort& port, TDeviceItem*& device) {
        // While filling_ is true, the protocol and cell signals are ignored. Programmatic changes
        // below would otherwise trigger ApplyProtocol or show errors.
        filling_ = true;
        const TProtocolMgr& cat = *Context().protocols;
        // Listed once; again only when the editor's catalogue is another one (tests).
        if (listed_ != &cat) {
            cbProtocol->clear();
            for (const UString& n : cat.DrvNames) cbProtocol->addItem(ToQ(n));
            listed_ = &cat;
        }
        mode_ = mode;
        port_ = &port;
        // In mode 0 this is replaced by the device that ApplyProtocol creates.
        device_ = device;
        protocol_ = nullptr;
        pre1->setVisible(mode == 0);
        next1->setVisible(mode == 0);
        // All tabs are enabled first and some are then disabled per mode. After the modal loop
        // everything is enabled again, so the next call starts the same way.
        for (int i = 0; i < 3; ++i) pages->setTabEnabled(i, true);
        cbProtocol->setEnabled(mode == 0);
        if (mode == 0) {
            setWindowTitle(ToQ(u"新建设备向导"));
            // The change signal is ignored while filling_ is true, so ApplyProtocol is called
            // directly to build the port and its one device.
            cbProtocol->setCurrentIndex(cbProtocol->count() ? 0 : -1);
            ApplyProtocol();
            edtDevName->setText(QStringLiteral("Device1"));
            edtDevComment->clear();
            ShowSheet(0);
        } else if (mode == 1) {
            // A copy of the port, restored when the port dialog is cancelled.
            undo_.Assign(port);
            setWindowTitle(ToQ(u"编辑端口属性"));
            protocol_ = port.Protocol;
            if (protocol_) cbProtocol->setCurrentText(ToQ(protocol_->DrvName));
            ShowProtocolInfo();
            FillPortGrids();
            pages->setTabEnabled(2, false);
            pages->setCurrentIndex(1);
            btnDlgOk->setEnabled(true);
        } else {
            setWindowTitle(ToQ(u"编辑设备属性"));
            edtDevName->setText(ToQ(device->Name));
            edtDevComment->setPlainText(ToQ(device->Comment));
            protocol_ = port.Protocol;
            // Without a protocol on the port, the device grid is not filled, and OK then does
            // nothing because protocol_ stays null.
            if (protocol_) DevParam->Fill(protocol_->DeviceParams, device->ParamValues);
            pages->setTabEnabled(0, false);
            pages->setTabEnabled(1, false);
            pages->setCurrentIndex(2);
            btnDlgOk->setEnabled(true);
        }
        filling_ = false;
        const bool ok = ShowModal() == ui::mrOk;
        // In mode 0 the device made by the wizard, or the original pointer if no protocol was
        // applied, is returned through the reference, whether or not OK was pressed.
        if (!ok && mode == 1) port.Assign(undo_);
        if (mode == 0) device = device_;
        for (int i = 0; i < 3; ++i) pages->setTabEnabled(i, true);
        cbProtocol->setEnabled(true);
        port_ = nullptr;
        return ok;
    }

    QTabWidget* pages;
    QComboBox* cbProtocol;
    QPlainTextEdit* Info;
    ParamGrid *PrtlParam, *PubParam, *ComParam, *DevParam;
    QLineEdit* edtDevName;
    QPlainTextEdit* edtDevComment;
    QPushButton *pre1, *next1;

protected:
    // Returns without closing the dialog when no protocol or port is set. Port values are checked
    // in modes 0 and 1, and device values in modes 0 and 2.
    void btnDlgOkClick() override {
        if (!protocol_ || !port_) return;
        const TDeviceMgr* mgr = Context().devices;
        const bool portValues = mode_ != 2, devValues = mode_ != 1;
        if (portValues && !(PrtlParam->Check() && PubParam->Check() && ComParam->Check())) return;
        if (devValues && !DevParam->Check()) return;
        const UString name = FromQ(edtDevName->text()), comment = FromQ(edtDevComment->toPlainText());
        const std::vector<UString> devParams = DevParam->Positional();
        if (portValues) {
            // The port values are stored before PortClash runs, because it reads them from the
            // port. Cancelling the port dialog afterwards restores them from undo_.
            port_->ProtocolValues = PrtlParam->Positional();
            port_->PubValues = PubParam->Named();
            port_->PortValues = ComParam->Named();
            if (mgr)
                if (auto clash = PortClash(*mgr, *port_)) {
                    ui::ShowError(*clash);
                    return;
                }
        }
        if (devValues) {
            // The device keeps its values until every check has passed.
            const auto clashes = mgr ? DeviceClashes(*mgr, *port_, device_, name, devParams, mode_ == 2)
                                     : std::vector<UString>();
            if (Context().repaintIOGrid) Context().repaintIOGrid();
            for (const UString& c : clashes) ui::ShowError(c);
            if (!clashes.empty()) return;
            device_->Name = name;
            device_->Comment = comment;
            device_->ParamValues = devParams;
        }
        SetModalResult(ui::mrOk);
    }

private:
    // OK is enabled only on the last page, so the wizard must be stepped through before it can
    // finish.
    void ShowSheet(int i) {
        pages->setCurrentIndex(i);
        pre1->setEnabled(i > 0);
        next1->setEnabled(i < 2);
        btnDlgOk->setEnabled(i == 2);
    }

    // Looks up the chosen driver name and sets that protocol on the port. The port's devices are
    // replaced by one new device, and every grid is refilled. filling_ is saved and restored so
    // this also works inside Execute.
    void ApplyProtocol() {
        const TProtocol* p = Context().protocols->FindByDrvName(FromQ(cbProtocol->currentText()));
        if (!p) return;
        const bool was = filling_;
        filling_ = true;
        protocol_ = p;
        port_->SetProtocol(p);
        ShowProtocolInfo();
        port_->Devices.clear();
        port_->Devices.push_back(std::make_unique<TDeviceItem>(port_));
        device_ = port_->Devices.back().get();
        FillPortGrids();
        DevParam->Fill(p->DeviceParams, device_->ParamValues);
        filling_ = was;
    }

    void FillPortGrids() {
        if (!protocol_) return;
        PrtlParam->Fill(protocol_->ProtocolParams, port_->ProtocolValues);
        PubParam->FillNamed(protocol_->PubParams, port_->PubValues);
        ComParam->FillNamed(protocol_->PortParams, port_->PortValues);
        // Only an OPC port with an editable P row gets a server list, filled when the list opens.
        if (ComParam->opcRow >= 0 && protocol_->PortKind == PK_OPC)
            if (auto* cb = static_cast<PopupCombo*>(ComParam->cellWidget(ComParam->opcRow, 1)))
                cb->beforePopup = [this, cb] { FillOpcServers(*cb); };
    }

    // The servers of the host named in the row after the server row.
    void FillOpcServers(QComboBox& cb) {
        const int row = ComParam->opcRow;
        // Does nothing unless the grid has at least two rows and the opcRow row is titled
        // OPC服务器名称. An empty host is used when no row follows.
        if (ComParam->rowCount() < 2 || FromQ(ComParam->item(row, 0)->text()) != u"OPC服务器名称") return;
        const UString host = row + 1 < ComParam->rowCount() ? ComParam->Value(row + 1) : UString();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The typed text is kept across the refill. A failed listing still adds whatever names it
        // returned, then warns with the host and any error text.
        const QString keep = cb.currentText();
        cb.clear();
        std::vector<UString> list;
        UString error;
        const bool ok = ListOpcServers(list, error, host);
        for (const UString& s : list) cb.addItem(ToQ(s));
        cb.setCurrentText(keep);
        QApplication::restoreOverrideCursor();
        if (!ok)
            ui::ShowWarning(u"无法枚举OPC服务器,机器名: " + host + (error.empty() ? UString() : u"\n错误信息: " + error));
    }

    void ShowProtocolInfo() {
        Info->clear();
        if (!protocol_) return;
        const TProtocol& p = *protocol_;
        QStringList lines;
        // Any port kind other than COM or OPC is shown as NET.
        lines << ToQ(u"驱动名称: " + p.Name) << ToQ(u"描述:" + p.Comment)
              << ToQ(UString(u"设备类型: ") + (p.PortKind == PK_COM ? u"COM" : p.PortKind == PK_OPC ? u"OPC" : u"NET"))
              << ToQ(u"供应商: " + p.Provider) << ToQ(u"驱动版本号" + IntToText(p.Ver))
              << ToQ(u"支持" + IntToText(int64_t(p.Ranges.size())) + u"个地址范围");
        for (const auto& r : p.Ranges) {
            lines << ToQ(u"地址范围<" + r->Name + u"> " + r->AddressText);
            UString types = u"数据类型：";
            // Walks DataTypeTable up to the entry whose Flag is -1, naming each type whose bit is
            // set in the range's DataType.
            for (const DataTypeInfo* t = DataTypeTable; t->Flag != -1; ++t)
                if (r->DataType & t->Flag) types += u"[" + UString(t->Name) + u"] ";
            lines << ToQ(types);
        }
        Info->setPlainText(lines.join(QLatin1Char('\n')));
        Info->moveCursor(QTextCursor::Start);
    }

    // 0 is the wizard, 1 the port dialog and 2 the device dialog.
    int mode_ = 0;
    TDevicePort* port_ = nullptr;
    TDeviceItem* device_ = nullptr;
    const TProtocol* protocol_ = nullptr;
    TDevicePort undo_;
    bool filling_ = false;
    // The catalogue that cbProtocol was last filled from.
    const TProtocolMgr* listed_ = nullptr;
};

class TfrmGetDevice final : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmGetDevice(QWidget* parent) : TfrmCommonDlgBase(parent) {
        setObjectName(QStringLiteral("TfrmGetDevice"));
        setWindowTitle(ToQ(u"选择IO设备"));
        setFixedSize(371, 298);
        tree1 = new QTreeWidget(this);
        tree1->setObjectName(QStringLiteral("tree1"));
        tree1->setHeaderHidden(true);
        tree1->setGeometry(8, 8, 355, 248);
        PlaceButtons({204, 264}, {288, 264});
        // A double-click acts like OK, so only a selected item closes the picker.
        connect(tree1, &QTreeWidget::itemDoubleClicked, this, [this] { btnDlgOkClick(); });
    }
    // Rebuilds the tree on each call with every device of every port. The device pointer is stored
    // as an integer under UserRole, and COM ports are marked 11 and other ports 12 under
    // UserRole+1.
    TDeviceItem* Execute() {
        tree1->clear();
        if (const TDeviceMgr* m = Context().devices)
            for (const auto& p : m->Ports)
                for (const auto& d : p->Devices) {
                    auto* it = new QTreeWidgetItem(tree1, {ToQ(d->Name)});
                    it->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(quintptr(d.get())));
                    it->setData(0, Qt::UserRole + 1, p->PortKind == PK_COM ? 11 : 12);
                }
        return ShowModal() == ui::mrOk ? Selected() : nullptr;
    }
    QTreeWidget* tree1;

protected:
    void btnDlgOkClick() override {
        if (Selected()) SetModalResult(ui::mrOk);
    }

private:
    // Turns the integer stored by Execute back into the device pointer; returns null when nothing
    // is selected.
    TDeviceItem* Selected() const {
        const QTreeWidgetItem* it = tree1->currentItem();
        return it ? reinterpret_cast<TDeviceItem*>(it->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
    }
};

// Maps the device manager's dialog calls onto the device dialog (mode 2) and the port dialog (mode
// 1).
class DialogSide final : public IDeviceDialog {
public:
    bool EditDevice(TDevicePort& port, TDeviceItem& device) override {
        TDeviceItem* d = &device;
        return RunDeviceWizard(2, port, d);
    }
    bool EditPort(TDevicePort& port) override {
        TDeviceItem* none = nullptr;
        return RunDeviceWizard(1, port, none);
    }
};

}  // namespace

bool RunDeviceWizard(int mode, TDevicePort& port, TDeviceItem*& device) {
    // A device dialog without a device is refused before the form is created.
    if (mode == 2 && !device) return false;
    return Once<TfrmDeviceCfg>().Execute(mode, port, device);
}

TDeviceItem* GetDevice() { return Once<TfrmGetDevice>().Execute(); }

IDeviceDialog& DeviceDialog() {
    // One instance, shared by every manager it is handed to.
    static DialogSide d;
    return d;
}

void NewPortWizard(TDeviceMgr& mgr) {
    // The new port gets the current protocol catalogue. On Cancel the unique_ptr frees the port
    // together with any device the wizard made; on OK it is moved into the manager, the tree is
    // refreshed and the project saved.
    auto port = std::make_unique<TDevicePort>();
    port->Catalogue = Context().protocols;
    TDeviceItem* device = nullptr;
    if (!RunDeviceWizard(0, *port, device)) return;
    mgr.Ports.push_back(std::move(port));
    mgr.RefreshTree();
    mgr.Save();
}

void AddDevice(TDeviceMgr& mgr, TDevicePort& port) {
    // Points the manager's dialog at this file's dialog side, then leaves adding and editing to
    // the manager.
    mgr.Dialog = &DeviceDialog();
    mgr.AddDevice(port);
}

void EditPort(TDeviceMgr& mgr, TDevicePort& port) {
    mgr.Dialog = &DeviceDialog();
    mgr.EditPort(port);
}

void EditDevice(TDeviceMgr& mgr, TDeviceItem& device) {
    // A device with no port is skipped. The tree is refreshed and the project saved only after OK.
    if (!device.Port || !DeviceDialog().EditDevice(*device.Port, device)) return;
    mgr.RefreshTree();
    mgr.Save();
}

}  // namespace nd::forms
