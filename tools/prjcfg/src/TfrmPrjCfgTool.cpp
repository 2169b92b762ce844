/*
 * Builds the tool's window: a tree of the project's ports and their devices on the left, and on
 * the right a frame that edits the chosen item, with save and quit buttons and a warning text
 * above it. Clicks on the tree go through LeaveShownFrame, which checks the shown frame and stores
 * its values into the PrjDeviceFile items and document before another frame is shown; a failed
 * check keeps the current item. Frames are made on first choice and cached per tree item. SaveFile
 * stores the shown frame, backs up and saves, and closeEvent asks about unsaved edits unless
 * closing_ was set by a button.
 */
#include "TfrmPrjCfgTool.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

#include "nd/appfiles.h"
#include "nd/ini.h"
#include "nd/process.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace nd::prjcfg {

namespace {

using nd::ui::FromQ;
using nd::ui::ToQ;

// Used as the window title and as the caption of the backup question.
const char16_t kCaption[] = u"Nordalune 工程配置工具";
// The root and the ports heading carry neither role; device items carry both.
constexpr int kPortRole = Qt::UserRole;        // the item's port index
constexpr int kDeviceRole = Qt::UserRole + 1;  // the item's device index within its port

// Runs the box modally through the dialog kit and answers the button chosen.
int Box(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QStringLiteral("TMessageBox"));
    return nd::ui::ExecModal(box);
}

void ShowCheckError(QWidget* parent, UStringView text) {
    Box(parent, QMessageBox::Critical, QStringLiteral("错误！"), ToQ(text));
}

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength, bool digits) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    // The pattern admits only digits, including no text at all, so range and emptiness are left to
    // the check functions.
    if (digits) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// One instance is shared by every item with nothing to edit.
class TfraNoParam : public TfraDef {
public:
    explicit TfraNoParam(QWidget* parent) : TfraDef(parent) {
        setObjectName(QStringLiteral("fraNoParam"));
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLabel(QStringLiteral("(所选项无可修改参数)"), this));
        l->addStretch();
    }
};

// The port and device frames work on the tool's items, found by index.
class TfraPort : public TfraDef {
public:
    TfraPort(QWidget* parent, PrjDeviceFile& file, size_t index) : TfraDef(parent), file_(file), index_(index) {
        form_ = new QFormLayout(this);
        lbName_ = new QLabel(this);
        lbName_->setObjectName(QStringLiteral("lbName"));
        form_->addRow(lbName_);
    }

protected:
    // Each call looks the port up by index in the file's list.
    PortItem& Port() { return file_.Ports()[index_]; }
    void LoadName() { lbName_->setText(QStringLiteral("原始工程端口名(") + ToQ(Port().name) + QStringLiteral(")")); }
    PrjDeviceFile& file_;
    size_t index_;
    QFormLayout* form_;
    QLabel* lbName_;
};

class TfraComPort : public TfraPort {
public:
    TfraComPort(QWidget* parent, PrjDeviceFile& file, size_t index) : TfraPort(parent, file, index) {
        setObjectName(QStringLiteral("fraComPort"));
        edtPort_ = Edit(this, "edtPort", 5, true);
        edtBaud_ = Edit(this, "edtBaud", 6, true);
        form_->addRow(QStringLiteral("串口号："), edtPort_);
        form_->addRow(QStringLiteral("波特率："), edtBaud_);
        edits_ = {edtPort_, edtBaud_};
    }
    // Fills the fields from the item, then marks them unedited so loading alone does not count as
    // a change.
    void LoadParams() override {
        edtPort_->setText(QString::number(Port().comNumber));
        edtBaud_->setText(ToQ(Port().baud));
        LoadName();
        ClearModified();
    }
    // The port number goes into the item as soon as the check passes, so later checks of other
    // ports see it in their clash test; the baud waits for StoreParams.
    bool CheckParams() override {
        int32_t n = 0;
        if (auto err = CheckComPort(FromQ(edtPort_->text()), FromQ(edtBaud_->text()), index_, file_.Ports(), n)) {
            ShowCheckError(this, *err);
            return false;
        }
        Port().comNumber = n;
        return true;
    }
    void StoreParams() override {
        Port().baud = FromQ(edtBaud_->text());
        file_.Store(Port());
    }

private:
    QLineEdit* edtPort_;
    QLineEdit* edtBaud_;
};

class TfraNetPort : public TfraPort {
public:
    TfraNetPort(QWidget* parent, PrjDeviceFile& file, size_t index) : TfraPort(parent, file, index) {
        setObjectName(QStringLiteral("fraNetPort"));
        edtIP_ = Edit(this, "edtIP", 30, false);
        edtPort_ = Edit(this, "edtPort", 5, true);
        form_->addRow(QStringLiteral("IP地址"), edtIP_);
        form_->addRow(QStringLiteral("端口号"), edtPort_);
        edits_ = {edtIP_, edtPort_};
    }
    void LoadParams() override {
        edtPort_->setText(QString::number(Port().hostPort));
        edtIP_->setText(ToQ(Port().ip));
        LoadName();
        ClearModified();
    }
    // IP and port go into the item at check time, for the same clash test on later ports.
    bool CheckParams() override {
        int32_t n = 0;
        if (auto err = CheckNetPort(FromQ(edtIP_->text()), FromQ(edtPort_->text()), index_, file_.Ports(), n)) {
            ShowCheckError(this, *err);
            return false;
        }
        Port().hostPort = n;
        Port().ip = FromQ(edtIP_->text());
        return true;
    }
    // Nothing is left to copy from the fields; Store writes the item's IP and port into its
    // element.
    void StoreParams() override { file_.Store(Port()); }

private:
    QLineEdit* edtIP_;
    QLineEdit* edtPort_;
};

class TfraDevice : public TfraDef {
public:
    TfraDevice(QWidget* parent, PrjDeviceFile& file, size_t port, size_t device)
        : TfraDef(parent), file_(file), port_(port), device_(device) {
        setObjectName(QStringLiteral("fraDevice"));
        auto* form = new QFormLayout(this);
        lbName_ = new QLabel(this);
        lbName_->setObjectName(QStringLiteral("lbName"));
        form->addRow(lbName_);
        lbAddr_ = new QLabel(QStringLiteral("设备地址："), this);
        edtAddr_ = Edit(this, "edtAddr", 5, true);
        form->addRow(lbAddr_, edtAddr_);
        edits_ = {edtAddr_};
    }
    void LoadParams() override {
        lbName_->setText(ToQ(Dev().name));
        // The address row is hidden for a device whose parameter count is 0.
        const bool has = Dev().paramCount != 0;
        edtAddr_->setText(ToQ(Dev().address));
        edtAddr_->setVisible(has);
        lbAddr_->setVisible(has);
        ClearModified();
    }
    bool CheckParams() override {
        // Devices without parameters pass without a look at the field.
        if (Dev().paramCount <= 0) return true;
        if (auto err = CheckDeviceAddress(FromQ(edtAddr_->text()))) {
            ShowCheckError(this, *err);
            return false;
        }
        return true;
    }
    void StoreParams() override {
        // The item and its element change only for devices that have parameters.
        if (Dev().paramCount <= 0) return;
        Dev().address = FromQ(edtAddr_->text());
        file_.Store(Dev());
    }

private:
    DeviceItem& Dev() { return file_.Ports()[port_].devices[device_]; }
    PrjDeviceFile& file_;
    size_t port_, device_;
    QLabel* lbName_;
    QLabel* lbAddr_;
    QLineEdit* edtAddr_;
};

class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Only a left-button release runs the handler, and only when one is set.
        if (e->button() == Qt::LeftButton && onClick) onClick();
    }
};

// The maker's site, as the installation's settings name it ("Web", "Address" in
// NdPrjCfg.ini); nothing is opened without one.
void OpenWebSite() {
    // Reads Address from section Web of the settings file derived from this program's path,
    // trimmed; a non-empty address is handed to xdg-open as a detached process.
    const nd::UString address =
        nd::Trim(nd::IniFile(nd::SettingsFilePath(nd::ProgramPath())).ReadString(u"Web", u"Address", u""));
    if (!address.empty()) nd::StartDetachedProgram({"xdg-open", nd::ToUtf8(address)});
}

// Joined by newlines into the read-only warning box, which does not wrap them.
const char16_t* const kWarning[] = {
    u"警告：",
    u"本工具仅供高级用户在脱离Nordalune Maker的情况下修改",
    u"工程的某些配置参数。如果参数修改不正确，可能造成工程",
    u"无法运行！",
    u"本工具在修改后会把原来的文件PrjDevice.xml添加一",
    u"个.bak后缀。如果在修改后出现问题，可以",
    u"把PrjDevice.xml.bak重命名为PrjDevice.xml来还原",
};

}  // namespace

bool TfraDef::Modified() const {
    // True when any of the frame's edits was changed by the user since the last ClearModified.
    for (QLineEdit* e : edits_)
        if (e->isModified()) return true;
    return false;
}

void TfraDef::ClearModified() {
    for (QLineEdit* e : edits_) e->setModified(false);
}

// The window is built before the file is read, so a load failure returns with loaded_ false and
// error_ set for main to show.
TfrmPrjCfgTool::TfrmPrjCfgTool(const std::string& prjDevicePath, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TfrmPrjCfgTool"));
    setWindowTitle(ToQ(kCaption));
    resize(624, 402);

    auto* split = new QSplitter(this);
    tree1_ = new QTreeWidget(split);
    tree1_->setObjectName(QStringLiteral("tree1"));
    tree1_->setHeaderHidden(true);
    tree1_->setMinimumWidth(200);
    // Presses on the tree's viewport reach eventFilter first, so the shown frame is checked before
    // the selection moves.
    tree1_->viewport()->installEventFilter(this);
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    auto* top = new QWidget(right);
    auto* tl = new QHBoxLayout(top);
    auto* buttons = new QVBoxLayout;
    auto* save = new QPushButton(QStringLiteral("保存并退出"), top);
    save->setObjectName(QStringLiteral("btnSaveClose"));
    auto* quit = new QPushButton(QStringLiteral("放弃修改退出"), top);
    quit->setObjectName(QStringLiteral("btnQuitNoSave"));
    buttons->addWidget(save);
    buttons->addWidget(quit);
    buttons->addStretch();
    tl->addLayout(buttons);
    auto* logo = new ClickLabel(top);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setText(QStringLiteral("<b style=\"font-size:18pt;color:#1F5FA8\">Nordalune</b>"));
    logo->setCursor(Qt::PointingHandCursor);
    logo->onClick = [] { OpenWebSite(); };
    tl->addWidget(logo);
    auto* warning = new QTextEdit(top);
    warning->setObjectName(QStringLiteral("RichEdit1"));
    warning->setReadOnly(true);
    warning->setLineWrapMode(QTextEdit::NoWrap);
    warning->setMinimumWidth(360);
    QStringList lines;
    for (const char16_t* l : kWarning) lines << ToQ(l);
    warning->setPlainText(lines.join('\n'));
    tl->addWidget(warning, 1);
    rl->addWidget(top);
    pnl_ = new QWidget(right);
    pnl_->setObjectName(QStringLiteral("pnl"));
    new QVBoxLayout(pnl_);
    rl->addWidget(pnl_, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 424});
    setCentralWidget(split);
    connect(save, &QPushButton::clicked, this, [this] { SaveAndClose(); });
    connect(quit, &QPushButton::clicked, this, &TfrmPrjCfgTool::QuitWithoutSaving);

    auto* root = new QTreeWidgetItem(tree1_, QStringList{QStringLiteral("Nordalune工程")});
    auto* ports = new QTreeWidgetItem(root, QStringList{QStringLiteral("通讯端口")});
    noParam_ = new TfraNoParam(pnl_);
    noParam_->hide();
    // Both fixed items map to the shared empty frame from the start.
    frames_[root] = noParam_;
    frames_[ports] = noParam_;

    loaded_ = file_.Load(prjDevicePath, error_);
    if (!loaded_) return;
    for (size_t i = 0; i < file_.Ports().size(); ++i) {
        const PortItem& p = file_.Ports()[i];
        // COM and NET ports are labelled by kind, others by their name.
        const QString text = p.kind == PortKind::Com   ? QStringLiteral("COM")
                             : p.kind == PortKind::Net ? QStringLiteral("NET")
                                                       : ToQ(p.name);
        auto* item = new QTreeWidgetItem(ports, QStringList{text});
        // The stored indexes lead FrameOf back to the port and device items.
        item->setData(0, kPortRole, int(i));
        for (size_t j = 0; j < p.devices.size(); ++j) {
            auto* dev = new QTreeWidgetItem(item, QStringList{ToQ(p.devices[j].name)});
            dev->setData(0, kPortRole, int(i));
            dev->setData(0, kDeviceRole, int(j));
        }
        item->setExpanded(true);
    }
    root->setExpanded(true);
    ports->setExpanded(true);
}

TfrmPrjCfgTool::~TfrmPrjCfgTool() = default;

// Frames are made when their item is first chosen, so a project of thousands of devices
// opens at once; a frame keeps its edits for as long as the tool runs.
TfraDef* TfrmPrjCfgTool::FrameOf(QTreeWidgetItem* item) {
    // Cached frames are returned without LoadParams, so their fields are not refilled from the
    // items.
    if (auto it = frames_.find(item); it != frames_.end()) return it->second;
    const QVariant port = item->data(0, kPortRole), device = item->data(0, kDeviceRole);
    // An item with no port index that is not already mapped has no frame.
    if (!port.isValid()) return nullptr;
    const size_t i = size_t(port.toInt());
    TfraDef* frame = nullptr;
    if (device.isValid()) frame = new TfraDevice(pnl_, file_, i, size_t(device.toInt()));
    else if (file_.Ports()[i].kind == PortKind::Com) frame = new TfraComPort(pnl_, file_, i);
    else if (file_.Ports()[i].kind == PortKind::Net) frame = new TfraNetPort(pnl_, file_, i);
    else frame = noParam_;  // ports of other kinds (OPC, simulated): nothing this tool may change
    // A new frame starts hidden and filled from its item; the shared empty frame needs neither.
    if (frame != noParam_) {
        frame->hide();
        frame->LoadParams();
    }
    frames_[item] = frame;
    return frame;
}

bool TfrmPrjCfgTool::LeaveShownFrame() {
    // With no frame shown there is nothing to check.
    if (!shown_) return true;
    if (!shown_->CheckParams()) {
        // On a failed check the tree is set back to the frame's item and the frame stays shown.
        tree1_->setCurrentItem(shownItem_);
        return false;
    }
    // modified_ records that some frame was edited, because that frame is about to be hidden and
    // no longer checked by closeEvent.
    if (shown_->Modified()) modified_ = true;
    shown_->StoreParams();
    shown_->hide();
    // Taken out of the panel's layout so the next frame takes its place; the frame itself stays in
    // frames_.
    pnl_->layout()->removeWidget(shown_);
    shown_ = nullptr;
    shownItem_ = nullptr;
    return true;
}

bool TfrmPrjCfgTool::SelectItem(QTreeWidgetItem* item) {
    // A frame that fails its check blocks the move, and false is answered.
    if (!LeaveShownFrame()) return false;
    tree1_->setCurrentItem(item);
    // An item with no frame leaves the panel empty.
    if (TfraDef* frame = FrameOf(item)) {
        shown_ = frame;
        shownItem_ = item;
        pnl_->layout()->addWidget(frame);
        frame->show();
    }
    return true;
}

bool TfrmPrjCfgTool::eventFilter(QObject* o, QEvent* e) {
    if (o == tree1_->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            // A left press is consumed even outside any item, so the tree never changes its
            // current item by itself; other buttons reach the tree as usual.
            if (QTreeWidgetItem* item = tree1_->itemAt(me->position().toPoint())) SelectItem(item);
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

bool TfrmPrjCfgTool::SaveAndClose() {
    if (!SaveFile()) return false;
    // closing_ keeps closeEvent from asking about saving again.
    closing_ = true;
    close();
    return true;
}

bool TfrmPrjCfgTool::SaveFile() {
    // The shown frame is checked and stored first, so its edits are in the document being saved.
    if (!LeaveShownFrame()) return false;
    std::string error;
    if (!file_.Backup(error)) {
        const QString text = QStringLiteral("无法保存备份文件 %1.bak：%2\n不保留备份继续保存吗？")
                                 .arg(QString::fromStdString(file_.Path()), QString::fromStdString(error));
        // A failed backup asks whether to save without one; any answer but Yes stops the save.
        if (Box(this, QMessageBox::Warning, ToQ(kCaption), text, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return false;
    }
    if (!file_.Save(error)) {
        Box(this, QMessageBox::Critical, QStringLiteral("错误！"),
            QStringLiteral("保存失败：") + QString::fromStdString(error));
        return false;
    }
    // The edits are now in the file, so closing no longer asks.
    modified_ = false;
    return true;
}

void TfrmPrjCfgTool::QuitWithoutSaving() {
    // Closing without SaveFile leaves the file as it was; closing_ skips the question.
    closing_ = true;
    close();
}

void TfrmPrjCfgTool::closeEvent(QCloseEvent* e) {
    // Asks only when not already closing and something was edited: a frame stored earlier or the
    // frame still shown.
    if (!closing_ && (modified_ || (shown_ && shown_->Modified()))) {
        const int answer = Box(this, QMessageBox::Question, QStringLiteral("Nordalune工程配置工具"),
                               QStringLiteral("关闭程序，是否要保存当前编辑的文件？"), QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // No closes without saving; Yes saves first.
            if (!SaveFile()) {
                // A failed check or save keeps the tool open with its edits.
                e->ignore();
                return;
            }
        }
        // Once answered, any later close event passes without a second question.
        closing_ = true;
    }
    QMainWindow::closeEvent(e);
}

}  // namespace nd::prjcfg
