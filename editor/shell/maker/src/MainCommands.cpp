/*
 * Defines, as static tables, every command of the main window and the layout of its menus,
 * submenus, tool bars and picture-editor popups. Each CmdDef row holds an action name, a caption,
 * a shortcut string, flag bits, a number and a group string. The layout tables refer to those rows
 * by action name, and FindCommand resolves a name to its row. Each table is a function-local
 * static built on the first call and returned by reference, so the reference stays valid for the
 * rest of the program.
 */
#include "nd/maker/MainCommands.h"

#include <cstring>

namespace nd::maker {

// The number column is 0 in most rows. The edit commands carry 1 to 6 in the order of
// PicEditCommand's codes (1 cut … 6 select all). The text tool-bar rows carry 10 to 21, skipping
// 14, and skinNone alone carries -1. The group column is "h" for the three horizontal text
// alignments, "v" for the three vertical ones and "skin" for the four skins; it is empty in every
// other row.
const std::vector<CmdDef>& MainCommands() {
    // The order of the rows does not set the order in which commands appear; the menu and tool-bar
    // tables below do. actCplJumpByMsg and actCplJumpByVar have the same caption and differ only
    // by name.
    static const std::vector<CmdDef> t = {
        // project and pictures
        {"actPrjNew", u"新建工程", "Ctrl+Alt+N", cfShell, 0, ""},
        {"actPrjOpen", u"打开工程", "Ctrl+O", cfShell, 0, ""},
        {"actPrjSave", u"保存工程", "Ctrl+S", 0, 0, ""},
        {"actPrjClose", u"关闭工程", "", cfShell, 0, ""},
        {"actPrjExit", u"退出系统(&X)", "", cfShell, 0, ""},
        {"actPrjOpt", u"工程选项", "Ctrl+Alt+P", 0, 0, ""},
        {"actPrint", u"打印", "", 0, 0, ""},
        {"actPrjCompile", u"编译工程", "F9", 0, 0, ""},
        {"actPrjRun", u"运行", "F10", 0, 0, ""},
        {"actCplDirectSim", u"直接仿真", "Shift+F10", 0, 0, ""},
        {"actCplDebug", u"调试状态执行", "", 0, 0, ""},
        {"actPrjImportPic", u"导入画面", "", 0, 0, ""},
        {"actPicNew", u"新建画面", "Ctrl+N", 0, 0, ""},
        {"actPicProp", u"画面属性", "Ctrl+Shift+P", 0, 0, ""},
        {"actPicSave", u"保存画面", "", 0, 0, ""},
        {"actPicClose", u"关闭画面", "", 0, 0, ""},
        {"actPicCloseAllPic", u"关闭全部画面", "", 0, 0, ""},
        // edit commands: EditCommand by the focused widget
        {"actGEdtCut", u"剪切", "Ctrl+X", cfShell, 1, ""},
        {"actGEdtCopy", u"复制", "Ctrl+C", cfShell, 2, ""},
        {"actGEdtPaste", u"粘贴", "Ctrl+V", cfShell, 3, ""},
        {"actGEdtUndo", u"撤销", "Ctrl+Z", cfShell, 4, ""},
        {"actGEdtRedo", u"重做", "Ctrl+Y", cfShell, 5, ""},
        {"actGEdtSelectAll", u"全选", "Ctrl+A", cfShell, 6, ""},
        // editing options
        {"actEdtShowGrid", u"显示网格", "Ctrl+G", cfShell | cfToggle, 0, ""},
        {"actEdtAlignGrid", u"对齐到网格", "Ctrl+T", cfShell | cfToggle, 0, ""},
        {"actPEdKeepRatio", u"保持比例", "Ctrl+K", cfShell | cfToggle, 0, ""},
        {"actPEdAutosizeText", u"文字自动缩放", "", cfShell | cfToggle, 0, ""},
        {"actEdtEnvOption", u"开发环境配置", "Ctrl+Alt+G", cfShell, 0, ""},
        {"actReplaceVar", u"替换变量", "", 0, 0, ""},
        {"actGlobalRename", u"变量全局改名", "", 0, 0, ""},
        // elements (picture editor)
        {"actPEdProp", u"元件属性", "", 0, 0, ""},
        {"actPEdDel", u"删除", "", 0, 0, ""},
        {"actPEdCancel", u"取消当前操作", "", 0, 0, ""},
        {"actPEdSendTop", u"元件置顶", "", 0, 0, ""},
        {"actPEdSendBott", u"元件置底", "", 0, 0, ""},
        {"actPEdSendUp1", u"上移1层", "", 0, 0, ""},
        {"actPEdSendDown1", u"下移1层", "", 0, 0, ""},
        {"actPEdTrans", u"透明", "", cfToggle, 0, ""},
        {"actPEdLock", u"锁定", "", cfToggle, 0, ""},
        {"actPEdVertex", u"元件顶点编辑", "F2", cfToggle, 0, ""},
        {"actPEdUnion", u"组成复合元件", "", 0, 0, ""},
        {"actPEdUnUnion", u"打散复合元件", "", 0, 0, ""},
        {"actPEdLibItem", u"组合模块", "", 0, 0, ""},
        {"actPEdUnLibItem", u"取消组合模块", "", 0, 0, ""},
        {"actPEdSaveToLib", u"存入图库", "", 0, 0, ""},
        {"actPEdBatchSize", u"批量调整大小", "", 0, 0, ""},
        {"actPEdMirrorX", u"水平翻转", "", 0, 0, ""},
        {"actPEdMirrorY", u"垂直翻转", "", 0, 0, ""},
        {"actPEdRot90", u"顺时针旋转90度", "", 0, 0, ""},
        {"actPEdRot90Rev", u"逆时针旋转90度", "", 0, 0, ""},
        {"actPEdAlHLeft", u"横向左侧对齐", "", 0, 0, ""},
        {"actPEdAlHMid", u"横向中心对齐", "", 0, 0, ""},
        {"actPEdAlHRight", u"横向右侧对齐", "", 0, 0, ""},
        {"actPEdAlHEqu", u"横向等间距排列", "", 0, 0, ""},
        {"actPEdAlVTop", u"竖向顶部对齐", "", 0, 0, ""},
        {"actPEdAlVMid", u"竖向中心对齐", "", 0, 0, ""},
        {"actPEdAlVBott", u"竖向底部对齐", "", 0, 0, ""},
        {"actPEdAlVEqu", u"竖向等间距排列", "", 0, 0, ""},
        {"actPEdHandDraw", u"手绘模式", "", cfShell | cfToggle, 0, ""},
        {"actPEdAutoAdjText", u"自动调整文本尺寸", "", 0, 0, ""},
        // text tool bar
        {"txtB", u"粗体", "", cfToggle, 10, ""},
        {"txtI", u"斜体", "", cfToggle, 11, ""},
        {"txtU", u"下划线", "", cfToggle, 12, ""},
        {"txtS", u"删除线", "", cfToggle, 13, ""},
        {"txtLeft", u"左对齐", "", cfToggle, 15, "h"},
        {"txtMiddle", u"中对齐", "", cfToggle, 16, "h"},
        {"txtRight", u"右对齐", "", cfToggle, 17, "h"},
        {"txtTop", u"顶部对齐", "", cfToggle, 18, "v"},
        {"txtVMid", u"垂直中对齐", "", cfToggle, 19, "v"},
        {"txtBottom", u"底部对齐", "", cfToggle, 20, "v"},
        {"txtWordWarp", u"文本自动换行", "", cfToggle, 21, ""},
        {"btnGrdRev", u"反色", "", cfToggle, 0, ""},
        // tools and windows
        {"actToolExportPic", u"导出当前画面文件", "", 0, 0, ""},
        {"actToolExportBMP", u"导出当前画面为图片", "", 0, 0, ""},
        {"actExportDict", u"导出数据词典", "", 0, 0, ""},
        {"actImportDict", u"导入数据词典", "", 0, 0, ""},
        {"actToolCloseRuntime", u"强制关闭运行系统", "Ctrl+Alt+D", cfShell, 0, ""},
        {"actToolClearSchdPass", u"清除排程密码", "", 0, 0, ""},
        {"dxBarButton32", u"Nordalune仿真PLC", "", cfShell, 0, ""},
        {"dxBarButton134", u"Nordalune信息记录器", "", cfShell, 0, ""},
        {"dxbtnForceSave", u"强制保存全部", "", 0, 0, ""},
        {"barbtnConvXML", u"转换XML为XBIN", "", 0, 0, ""},
        {"muImportEmf", u"导入EMF为元件", "", 0, 0, ""},
        {"actWdPLib", u"图库", "F6", 0, 0, ""},
        {"actWdBitmapMgr", u"图片管理器", "F7", 0, 0, ""},
        {"actWdLangStr", u"多语言字符串", "", 0, 0, ""},
        {"actWdIDEScript", u"IDE脚本", "Ctrl+F8", 0, 0, ""},
        {"actWdPrjMgr", u"工程管理器", "", cfShell, 0, ""},
        {"actWdControls", u"元件", "", cfShell, 0, ""},
        {"actWdCplOut", u"编译器输出", "", cfShell, 0, ""},
        {"actWdVarInfo", u"变量引用信息", "", cfShell, 0, ""},
        {"About1", u"关于", "", 0, 0, ""},
        // the template of the window menu's picture entries
        {"muPicX", u"画面X", "", cfShell, 0, ""},
        // project tree commands
        {"actRecpNew", u"新建配方", "", 0, 0, ""},
        {"actLogNew", u"新建数据记录", "", 0, 0, ""},
        {"actUsrAddUser", u"新建用户", "", 0, 0, ""},
        {"actUsrAddGroup", u"新建安全组", "", 0, 0, ""},
        {"actConNewWiz", u"新建通讯连接向导", "", 0, 0, ""},
        // skins
        {"skinDefault", u"默认皮肤", "", cfShell | cfToggle, 0, "skin"},
        {"skinLilian", u"古典风格", "", cfShell | cfToggle, 0, "skin"},
        {"skinSummer", u"大自然风格", "", cfShell | cfToggle, 0, "skin"},
        {"skinNone", u"Windows系统内置", "", cfShell | cfToggle, -1, "skin"},
        // compiler panes
        {"actCplJumpByMsg", u"智能跳转", "", 0, 0, ""},
        {"actCplSaveMsg", u"保存编译器输出信息", "", cfShell, 0, ""},
        {"actCplClearMsg", u"清除编译器输出信息", "", cfShell, 0, ""},
        {"actCplJumpByVar", u"智能跳转", "", 0, 0, ""},
        {"actCplClearVar", u"清除变量引用", "", cfShell, 0, ""},
        {"actVarInfoExport", u"导出", "", cfShell, 0, ""},
    };
    // Every call returns the same vector.
    return t;
}

// A linear strcmp scan in table order that returns the first row with an equal name, or nullptr
// when no row matches. It also returns nullptr for layout strings such as "-", ">muAlign" or
// "#cbFontName", since no row carries those names. `name` must not be null, because strcmp
// requires a valid string.
const CmdDef* FindCommand(const char* name) {
    for (const CmdDef& c : MainCommands())
        if (std::strcmp(c.Name, name) == 0) return &c;
    return nullptr;
}

// Each MenuDef holds a name, a caption and a list of entries. In these lists, "-" separates
// groups, and ">name" names a table in SubMenus (muRecentPrj, muAlign and muSkin all appear
// there). A "!" prefix occurs only before action names that exist in MainCommands.
const std::vector<MenuDef>& MainMenus() {
    // Lists the seven top menus from muFile to muHelp. The Edit menu puts undo and redo before
    // cut, which differs from their order in the command table. muHelp begins with a separator and
    // holds only About1.
    static const std::vector<MenuDef> t = {
        {"muFile", u"文件(&F)",
         {"actPrjNew", "actPrjOpen", "actPrjSave", "actPrjClose", "-", "actPrint", "-", ">muRecentPrj", "-",
          "actPrjExit"}},
        {"muEdit", u"编辑(&E)",
         {"actGEdtUndo", "actGEdtRedo", "-", "actGEdtCut", "actGEdtCopy", "actGEdtPaste", "actPEdCancel",
          "actGEdtSelectAll", "-", "actEdtShowGrid", "actEdtAlignGrid", "actPEdKeepRatio", "actPEdAutosizeText",
          "actPEdAutoAdjText", "-", "actReplaceVar", "actGlobalRename", "-", "actEdtEnvOption"}},
        {"muElement", u"元件(&M)",
         {">muAlign", "actPEdVertex", "actPEdUnion", "actPEdUnUnion", "actPEdLibItem", "actPEdUnLibItem",
          "actPEdSendTop", "actPEdSendBott", "actPEdSendUp1", "actPEdSendDown1", "actPEdMirrorX", "actPEdMirrorY",
          "actPEdRot90", "actPEdRot90Rev", "actPEdBatchSize"}},
        {"muProject", u"工程(&P)",
         {"actPrjOpt", "-", "actPrjCompile", "actPrjRun", "!actCplDebug", "-", "actPicNew", "actPrjImportPic",
          "actPicCloseAllPic", "-", "actRecpNew", "actLogNew", "actUsrAddUser", "actUsrAddGroup", "actConNewWiz"}},
        {"muTools", u"工具(&T)",
         {">muSkin", "-", "actToolExportBMP", "actToolExportPic", "!muImportEmf", "!dxbtnForceSave", "-",
          "actExportDict", "actImportDict", "!barbtnConvXML", "-", "actToolCloseRuntime", "dxBarButton32",
          "dxBarButton134"}},
        {"muWindow", u"窗口(&W)",
         {"actWdPrjMgr", "actWdControls", "actWdCplOut", "actWdVarInfo", "actWdPLib", "actWdBitmapMgr",
          "!actWdIDEScript", "actWdLangStr", "!muPicX"}},
        {"muHelp", u"帮助(&H)", {"-", "About1"}},
    };
    return t;
}

// These are the tables reached through ">" entries: muRecentPrj and muSkin from muFile and
// muTools, and muAlign from muElement and popPicEditMulti. muRecentPrj has no fixed entries here.
// muSkin lists exactly the four rows of the "skin" group.
const std::vector<MenuDef>& SubMenus() {
    static const std::vector<MenuDef> t = {
        {"muRecentPrj", u"最近使用的工程", {}},
        {"muAlign", u"对齐",
         {"actPEdAlHLeft", "actPEdAlHMid", "actPEdAlHRight", "actPEdAlHEqu", "actPEdAlVTop", "actPEdAlVMid",
          "actPEdAlVBott", "actPEdAlVEqu"}},
        {"muSkin", u"改变皮肤", {"skinDefault", "skinLilian", "skinSummer", "skinNone"}},
    };
    return t;
}

// The "#" entries (the font, colour, gradient and pen boxes, lbContent and edtText) match no
// CmdDef row, so FindCommand gives nullptr for them. barText holds all the text rows numbered 10
// to 21, including the "h" and "v" groups.
const std::vector<MenuDef>& ToolBars() {
    static const std::vector<MenuDef> t = {
        {"barMain", u"主工具栏",
         {"actPrjNew", "actPrjOpen", "actPrjSave", "actPrjOpt", "-", "actGEdtCopy", "actGEdtCut", "actGEdtPaste",
          "actGEdtUndo", "actGEdtRedo", "-", "actEdtAlignGrid", "actEdtShowGrid", "actPEdKeepRatio",
          "actPEdAutosizeText", "actPEdAutoAdjText", "-", "actWdPLib", "actWdBitmapMgr", "actWdLangStr", "-",
          "actPrjCompile", "actPrjRun"}},
        {"barMulti", u"多元件编辑工具栏",
         {"actPEdUnUnion", "actPEdUnLibItem", "actPEdUnion", "actPEdLibItem", "actPEdBatchSize", "-",
          "actPEdAlHLeft", "actPEdAlHMid", "actPEdAlHRight", "actPEdAlHEqu", "actPEdAlVTop", "actPEdAlVMid",
          "actPEdAlVBott", "actPEdAlVEqu"}},
        {"barText", u"文字工具栏",
         {"#cbFontName", "#cbFontSize", "txtB", "txtI", "txtU", "txtS", "-", "txtLeft", "txtMiddle", "txtRight",
          "-", "txtTop", "txtVMid", "txtBottom", "txtWordWarp", "#lbContent", "#edtText"}},
        {"barPos", u"元件位置编辑工具栏",
         {"actPEdLock", "actPEdVertex", "actPEdHandDraw", "actPEdSendTop", "actPEdSendBott", "actPEdSendUp1",
          "actPEdSendDown1", "actPEdMirrorX", "actPEdMirrorY", "actPEdRot90", "actPEdRot90Rev"}},
        {"barFill", u"填充色工具栏", {"#cbFillColor", "#cbGrdColor", "#cbGrdStyle", "btnGrdRev"}},
        {"barLine", u"线条工具栏", {"actPEdTrans", "#cbPenColor", "#cbPenStyle"}},
    };
    return t;
}

// The popups have empty captions. An entry of the form "=action|text" names an action and then
// gives its own text after "|". For several rows, this text adds a key name after a tab (Space,
// Esc, Del) that the command table's shortcut column leaves empty. Plain entries such as
// "actPEdVertex" carry no text of their own.
const std::vector<MenuDef>& PicPopups() {
    static const std::vector<MenuDef> t = {
        {"popPicEditSingle", u"",
         {"=actPEdProp|元件属性\tSpace", "=actPEdCancel|取消当前操作\tEsc", "=actPEdSendUp1|上移1层(+)",
          "=actPEdSendDown1|下移1层(-)", "=actPEdSendTop|元件置顶\tCtrl+=", "=actPEdSendBott|元件置底\tCtrl+-",
          "=actPEdTrans|透明\tT", "=actPEdLock|锁定\tL", "actPEdVertex", "-", "=actPEdUnUnion|打散复合元件\tU",
          "=actPEdUnLibItem|取消组合模块\tM", "=actPEdSaveToLib|存入图库\tS", "-", "actGEdtCopy", "actGEdtCut",
          "actGEdtPaste", "=actPEdDel|删除\tDel", "-", "actGEdtUndo", "actGEdtRedo"}},
        {"popPicEditMulti", u"",
         {">muAlign", "=actPEdCancel|取消当前操作\tEsc", "-", "=actPEdUnion|组成复合元件\tU",
          "=actPEdLibItem|组合模块\tM", "=actPEdSaveToLib|存入图库\tS", "actPEdSendTop", "actPEdSendBott",
          "actPEdBatchSize", "-", "=actPEdDel|删除\tDel", "actGEdtCopy", "actGEdtCut", "actGEdtPaste",
          "actGEdtSelectAll", "-", "actGEdtUndo", "actGEdtRedo", "actPicProp", "actPicSave", "actPrjSave"}},
        {"popPicEditPic", u"",
         {"actPicProp", "actGEdtSelectAll", "actGEdtPaste", "actGEdtUndo", "actGEdtRedo", "actEdtShowGrid",
          "actEdtAlignGrid", "actPicSave", "-", "actPrjRun", "actPrjSave", "actPrjOpt", "actEdtEnvOption"}},
    };
    return t;
}

}  // namespace nd::maker
