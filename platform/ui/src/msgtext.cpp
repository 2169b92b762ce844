/*
 * Holds a fixed table of UI strings, each entry pairing an ScId with a name and a text, and
 * answers lookups into it. Sc finds a text by id and FindSc finds an entry by name; both scan the
 * table linearly, in table order. ScEntries exposes the whole table for callers that enumerate it.
 * FormatTexts fills printf-like placeholders in one of these texts with caller-supplied strings.
 * It does no number formatting, so callers pass already-formatted text for %d as well as for %s. A
 * static_assert pins the table at 195 entries, so adding or removing a row must update that count
 * too. Many rows carry an empty text, and Sc returns an empty string for them just as it does for
 * an id missing from the table.
 */
#include "nd/ui/msgtext.h"

namespace nd::ui {

namespace {

// clang-format off
const ScEntry kEntries[] = {
    {ScId::Warning, u"Warning", u"警告"},
    {ScId::Error, u"Error", u"错误"},
    {ScId::APP_Name, u"APP_Name", u"Nordalune Maker"},
    {ScId::Question, u"Question", u"询问"},
    {ScId::YES, u"YES", u"是"},
    {ScId::NO, u"NO", u"否"},
    {ScId::OK, u"OK", u"确认"},
    {ScId::CANCEL, u"CANCEL", u"取消"},
    {ScId::Hint, u"Hint", u"提示"},
    {ScId::OperateFail, u"OperateFail", u"操作失败"},
    {ScId::OperateSuccess, u"OperateSuccess", u"操作成功执行"},
    {ScId::InvalidateExp, u"InvalidateExp", u"非法表达式"},
    {ScId::AlmGroup, u"AlmGroup", u"报警组"},
    {ScId::VarGroup, u"VarGroup", u"变量组"},
    {ScId::Type_EventWin, u"Type_EventWin", u"事件显示窗口"},
    {ScId::Str_Name, u"Str_Name", u"名称"},
    {ScId::Str_Width, u"Str_Width", u"宽度"},
    {ScId::Str_Height, u"Str_Height", u"高度"},
    {ScId::Str_FileSize, u"Str_FileSize", u"文件体积"},
    {ScId::Str_TransColor, u"Str_TransColor", u"透明色"},
    {ScId::Str_UsedCount, u"Str_UsedCount", u"使用次数"},
    {ScId::Str_BitmapFormat, u"Str_BitmapFormat", u"文件格式"},
    {ScId::Str_NoPic, u"Str_NoPic", u"(无图片)"},
    {ScId::Str_All, u"Str_All", u"全部"},
    {ScId::Str_None, u"Str_None", u"(无)"},
    {ScId::Str_FileError, u"Str_FileError", u"文件错误:[%s]"},
    {ScId::Str_FileFmtError, u"Str_FileFmtError", u"文件格式错:[%s]"},
    {ScId::Str_ExistCtrl, u"Str_ExistCtrl", u"画面: %s已经有一个(%s)\r名称为\"%s\", 不可重名!"},
    {ScId::Str_ExistName, u"Str_ExistName", u"已有一个%s名称为\"%s\",不可重名！"},
    {ScId::Str_ExportFileError, u"Str_ExportFileError", u"导出文件失败"},
    {ScId::Str_NumFormatError, u"Str_NumFormatError", u"数字格式错误"},
    {ScId::Str_DefFont, u"Str_DefFont", u"宋体"},
    {ScId::Str_NameError, u"Str_NameError", u"[%s]名称错误或不存在"},
    {ScId::Str_VAR_DISC, u"Str_VAR_DISC", u"开关量"},
    {ScId::Str_VAR_LONG, u"Str_VAR_LONG", u"整数"},
    {ScId::Str_VAR_ANALOG, u"Str_VAR_ANALOG", u"浮点数"},
    {ScId::Str_VAR_STR, u"Str_VAR_STR", u"字符串"},
    {ScId::Str_DICT_ID, u"Str_DICT_ID", u"ID"},
    {ScId::Str_DICT_NAME, u"Str_DICT_NAME", u"变量名"},
    {ScId::Str_DICT_TYPE, u"Str_DICT_TYPE", u"变量类型"},
    {ScId::Str_DICT_COMMENT, u"Str_DICT_COMMENT", u"变量注释"},
    {ScId::Str_DICT_VARGRP, u"Str_DICT_VARGRP", u"变量组"},
    {ScId::Str_DICT_ALMGRP, u"Str_DICT_ALMGRP", u"报警组"},
    {ScId::Str_DICT_DEVICE, u"Str_DICT_DEVICE", u"设备名"},
    {ScId::Str_DICT_REG, u"Str_DICT_REG", u"寄存器"},
    {ScId::Str_DICT_REGADDR, u"Str_DICT_REGADDR", u"寄存器地址"},
    {ScId::Str_READWRITE, u"Str_READWRITE", u"读写"},
    {ScId::Str_READONLY, u"Str_READONLY", u"只读"},
    {ScId::Str_WRITEONLY, u"Str_WRITEONLY", u"只写"},
    {ScId::Str_OPEN, u"Str_OPEN", u"开"},
    {ScId::Str_CLOSE, u"Str_CLOSE", u"关"},
    {ScId::Str_CHANGE, u"Str_CHANGE", u"变化"},
    {ScId::Str_OPENCLOSE, u"Str_OPENCLOSE", u"开到关"},
    {ScId::Str_CLOSEOPEN, u"Str_CLOSEOPEN", u"关到开"},
    {ScId::Str_ALM_L, u"Str_ALM_L", u"低"},
    {ScId::Str_ALM_LL, u"Str_ALM_LL", u"低低"},
    {ScId::Str_ALM_H, u"Str_ALM_H", u"高"},
    {ScId::Str_ALM_HH, u"Str_ALM_HH", u"高高"},
    {ScId::Str_ALM_DEVL, u"Str_ALM_DEVL", u"低偏差"},
    {ScId::Str_ALM_DEVH, u"Str_ALM_DEVH", u"高偏差"},
    {ScId::Str_ALM_ROC, u"Str_ALM_ROC", u"变化率"},
    {ScId::ts_100, u"ts_100", u""},
    {ScId::ts_101, u"ts_101", u""},
    {ScId::ts_102, u"ts_102", u""},
    {ScId::ts_103, u"ts_103", u""},
    {ScId::ts_104, u"ts_104", u""},
    {ScId::ts_105, u"ts_105", u""},
    {ScId::ts_106, u"ts_106", u"工程路径"},
    {ScId::ts_107, u"ts_107", u""},
    {ScId::ts_108, u"ts_108", u""},
    {ScId::ts_109, u"ts_109", u"本操作将关闭当前工程，确认吗?"},
    {ScId::ts_110, u"ts_110", u""},
    {ScId::ts_111, u"ts_111", u""},
    {ScId::ts_112, u"ts_112", u""},
    {ScId::ts_113, u"ts_113", u"请输入新的组名"},
    {ScId::ts_114, u"ts_114", u""},
    {ScId::ts_115, u"ts_115", u""},
    {ScId::ts_116, u"ts_116", u""},
    {ScId::ts_117, u"ts_117", u"组合模块里面不可以嵌套组合模块"},
    {ScId::ts_118, u"ts_118", u"删除后不可撤销，请确认是否删除!"},
    {ScId::ts_119, u"ts_119", u""},
    {ScId::ts_120, u"ts_120", u""},
    {ScId::ts_121, u"ts_121", u""},
    {ScId::ts_122, u"ts_122", u""},
    {ScId::ts_123, u"ts_123", u""},
    {ScId::ts_124, u"ts_124", u""},
    {ScId::ts_125, u"ts_125", u"复合元件里面不可以包含组合模块"},
    {ScId::ts_126, u"ts_126", u""},
    {ScId::ts_127, u"ts_127", u""},
    {ScId::ts_128, u"ts_128", u""},
    {ScId::ts_129, u"ts_129", u""},
    {ScId::ts_130, u"ts_130", u""},
    {ScId::ts_131, u"ts_131", u""},
    {ScId::ts_132, u"ts_132", u"变量类型错误!"},
    {ScId::ts_133, u"ts_133", u""},
    {ScId::ts_134, u"ts_134", u""},
    {ScId::ts_135, u"ts_135", u""},
    {ScId::ts_136, u"ts_136", u""},
    {ScId::ts_137, u"ts_137", u""},
    {ScId::ts_138, u"ts_138", u"不是合法数字"},
    {ScId::ts_139, u"ts_139", u""},
    {ScId::ts_140, u"ts_140", u""},
    {ScId::ts_141, u"ts_141", u""},
    {ScId::ts_142, u"ts_142", u""},
    {ScId::ts_143, u"ts_143", u"您不能删除内建的超级管理员组"},
    {ScId::ts_144, u"ts_144", u""},
    {ScId::ts_145, u"ts_145", u""},
    {ScId::ts_146, u"ts_146", u""},
    {ScId::ts_148, u"ts_148", u""},
    {ScId::ts_149, u"ts_149", u""},
    {ScId::ts_150, u"ts_150", u""},
    {ScId::ts_151, u"ts_151", u""},
    {ScId::ts_152, u"ts_152", u""},
    {ScId::ts_153, u"ts_153", u""},
    {ScId::ts_154, u"ts_154", u""},
    {ScId::ts_155, u"ts_155", u""},
    {ScId::ts_156, u"ts_156", u""},
    {ScId::ts_157, u"ts_157", u""},
    {ScId::ts_158, u"ts_158", u""},
    {ScId::ts_159, u"ts_159", u""},
    {ScId::ts_160, u"ts_160", u""},
    {ScId::ts_161, u"ts_161", u""},
    {ScId::ts_162, u"ts_162", u""},
    {ScId::ts_163, u"ts_163", u""},
    {ScId::ts_164, u"ts_164", u""},
    {ScId::ts_165, u"ts_165", u""},
    {ScId::ts_166, u"ts_166", u""},
    {ScId::ts_167, u"ts_167", u"应用程序关键文件错误,可能是磁盘损坏或者遇到病毒,请重新安装 Nordalune Maker!"},
    {ScId::ts_168, u"ts_168", u"工程关键文件错误,Nordalune Maker现在关闭"},
    {ScId::ts_169, u"ts_169", u""},
    {ScId::ts_170, u"ts_170", u""},
    {ScId::ts_171, u"ts_171", u""},
    {ScId::ts_172, u"ts_172", u""},
    {ScId::ts_173, u"ts_173", u""},
    {ScId::ts_174, u"ts_174", u""},
    {ScId::ts_175, u"ts_175", u""},
    {ScId::ts_176, u"ts_176", u""},
    {ScId::ts_177, u"ts_177", u""},
    {ScId::ts_178, u"ts_178", u""},
    {ScId::ts_179, u"ts_179", u""},
    {ScId::ts_180, u"ts_180", u""},
    {ScId::ts_181, u"ts_181", u""},
    {ScId::ts_182, u"ts_182", u""},
    {ScId::ts_183, u"ts_183", u""},
    {ScId::ts_184, u"ts_184", u""},
    {ScId::ts_185, u"ts_185", u""},
    {ScId::ts_186, u"ts_186", u""},
    {ScId::ts_187, u"ts_187", u""},
    {ScId::ts_188, u"ts_188", u"您改变了工程的语言设置，是否确认?"},
    {ScId::ts_189, u"ts_189", u""},
    {ScId::ts_190, u"ts_190", u""},
    {ScId::ts_191, u"ts_191", u""},
    {ScId::ts_192, u"ts_192", u""},
    {ScId::ts_193, u"ts_193", u""},
    {ScId::ts_194, u"ts_194", u""},
    {ScId::ts_195, u"ts_195", u""},
    {ScId::ts_196, u"ts_196", u""},
    {ScId::ts_197, u"ts_197", u""},
    {ScId::ts_198, u"ts_198", u""},
    {ScId::ts_199, u"ts_199", u""},
    {ScId::ts_200, u"ts_200", u""},
    {ScId::ts_201, u"ts_201", u""},
    {ScId::ts_202, u"ts_202", u""},
    {ScId::ts_203, u"ts_203", u"是否需要保存"},
    {ScId::ts_204, u"ts_204", u""},
    {ScId::ts_205, u"ts_205", u""},
    {ScId::ts_206, u"ts_206", u""},
    {ScId::ts_207, u"ts_207", u""},
    {ScId::ts_208, u"ts_208", u""},
    {ScId::ts_209, u"ts_209", u""},
    {ScId::ts_210, u"ts_210", u"IO设备[%s]无法删除，请首先删除该设备上的IO变量"},
    {ScId::ts_211, u"ts_211", u""},
    {ScId::ts_212, u"ts_212", u""},
    {ScId::ts_213, u"ts_213", u""},
    {ScId::ts_214, u"ts_214", u""},
    {ScId::ts_215, u"ts_215", u""},
    {ScId::ts_216, u"ts_216", u""},
    {ScId::ts_217, u"ts_217", u""},
    {ScId::ts_218, u"ts_218", u""},
    {ScId::ts_219, u"ts_219", u"请输入新的名称"},
    {ScId::ts_220, u"ts_220", u""},
    {ScId::ts_221, u"ts_221", u""},
    {ScId::ts_222, u"ts_222", u""},
    {ScId::ts_223, u"ts_223", u""},
    {ScId::ts_224, u"ts_224", u""},
    {ScId::ts_225, u"ts_225", u""},
    {ScId::ts_226, u"ts_226", u""},
    {ScId::ts_227, u"ts_227", u""},
    {ScId::ts_228, u"ts_228", u""},
    {ScId::ts_229, u"ts_229", u""},
    {ScId::ts_230, u"ts_230", u""},
    {ScId::ts_231, u"ts_231", u""},
    {ScId::ts_232, u"ts_232", u""},
    {ScId::ts_233, u"ts_233", u"该工程是用高版本NordaluneMaker生成的, 如果在本程序中打开可能丢失某些不被支持的高级特性, 是否要打开?"},
    {ScId::ts_234, u"ts_234", u"该工程是用高版本NordaluneMaker生成的, 无法被本程序加载"},
};
// clang-format on
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == 195);

}  // namespace

// The span views the static table itself, so it stays valid for the whole program and keeps the
// table's row order.
std::span<const ScEntry> ScEntries() { return kEntries; }

// Returns a copy of the text of the first row whose id matches; callers cannot tell a missing id
// from a row with empty text, since both yield an empty UString.
UString Sc(ScId id) {
    for (const ScEntry& e : kEntries)
        if (e.id == id) return e.text;
    return {};
}

// Matches the name exactly, character for character, with no case folding or trimming.
const ScEntry* FindSc(UStringView name) {
    for (const ScEntry& e : kEntries)
        if (name == e.name) return &e;
    // On success the returned pointer points into the static table and never dangles; no match
    // gives nullptr, which callers must check.
    return nullptr;
}

// Copies format into the result, replacing each %s or %d with the next string from texts in order
// and each %% with a single %. When texts runs out, the remaining placeholders vanish without
// output; surplus texts are ignored. A % followed by any other character, or at the very end, is
// copied literally. Example: "a%sb%%c%x" with {"1"} gives "a1b%c%x", and "%s%s" with {"1"} gives
// "1".
UString FormatTexts(UStringView format, std::initializer_list<UStringView> texts) {
    UString out;
    auto next = texts.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        // The bound check means a trailing lone % is never treated as a placeholder and falls
        // through to the literal copy below.
        if (c == u'%' && i + 1 < format.size()) {
            const char16_t f = format[i + 1];
            if (f == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (f == u's' || f == u'd') {
                // The iterator advances only when a text was consumed, so it never passes
                // texts.end().
                if (next != texts.end()) out += *next++;
                // The placeholder letter is skipped even when no text was left, so a short list
                // never leaves a stray "s" or "d" in the output.
                ++i;
                continue;
            }
        }
        // Reached for ordinary characters and for a % whose next character is not s, d or %; that
        // next character is then copied on the following pass.
        out += c;
    }
    return out;
}

}  // namespace nd::ui
