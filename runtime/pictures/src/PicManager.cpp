/*
 * Keeps the project's ordered list of picture names, read from the PicMgr element of the project
 * file, and turns a 1-based picture number into a loaded picture. LoadPictureFile finds the named
 * .frm file, deserializes it into a CNdPicDoc and reports failures through lastError_ and the
 * message_ callback. LoadPictureInto hands that document to BuildPicture. BuildPicture flattens
 * nested elements into one list, compiles every script through the scripts_ callbacks, and builds
 * index lists and a variable-to-element map. Load or SetList must fill the list before any lookup;
 * both replace it, which invalidates pointers from GetPictureName.
 */
#include "nd/rtpictures/PicManager.h"

#include <new>

#include "nd/ScrambledDataFile.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/xml.h"

namespace nd::rt {

namespace {
constexpr int kStrMissing = 34, kStrUnreadable = 35, kStrMemory = 38;

bool IsWindowKind(const CNdControl& e) {
    return dynamic_cast<const CNdAlarmWin*>(&e) || dynamic_cast<const CNdEventWin*>(&e) ||
           dynamic_cast<const CNdRealTrend*>(&e) || dynamic_cast<const CNdHisTrend*>(&e);
}
}  // namespace

// A missing or unreadable project file still returns true and leaves the list empty. projectDir is
// joined to file names with no separator added, so it must end in one; LoadPictureFile joins dir_
// the same way.
bool CPicManager::Load(const std::string& projectDir) {
    dir_ = projectDir;
    names_.clear();
    xml::Document doc;
    const auto path = ResolveExisting(projectDir + "project.ndeprj");
    if (!path || !doc.Load(*path)) return true;
    const xml::Element mgr = doc.Root().FirstChild(u"PicMgr");
    int count = 0;
    // The "0" prefix makes an empty attribute parse as 0, and "-5" becomes "0-5", also 0. The
    // value is cut to 16 bits, so one that wraps negative gives the loop no passes.
    if (auto c = mgr.Attr(u"PicCount")) count = int16_t(std::stoi("0" + ToUtf8(*c)));
    xml::Element at = mgr.FirstChild();
    // Entries are searched forward only. For children Pic0, Other, Pic1 both names are kept, but
    // if Pic1 comes before Pic0 the search for Pic1 runs off the end and the list stops after
    // Pic0. An entry with no Name attribute adds an empty name, so numbering stays aligned.
    for (int i = 0; i < count && at; ++i) {
        const UString want = CrtFormat(u"Pic%d", i);
        while (at && at.Name() != want) at = at.NextSibling();
        if (!at) break;
        // The whole name is kept: a name cut short would never find its file.
        names_.push_back(at.AttrOr(u"Name", u""));
        at = at.NextSibling();
    }
    return true;
}

void CPicManager::SetList(std::vector<UString> names) { names_ = std::move(names); }

// Numbers are 1-based and 0 means not found. Stored names are trimmed before comparing but the
// argument is not, so an argument with surrounding spaces never matches. With duplicate names the
// first one wins.
int CPicManager::FindPicture(UStringView name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (Trim(names_[i]) == name) return int(i + 1);
    return 0;
}

// Returns a pointer into names_ that stays valid until the next Load or SetList. Numbers outside
// 1..size give null.
const UString* CPicManager::GetPictureName(int number) const {
    if (number < 1 || size_t(number) > names_.size()) return nullptr;
    return &names_[size_t(number - 1)];
}

void CPicManager::Warn(const UString& text) const {
    if (warning_) warning_(text);
}

void CPicManager::ReadDocStream(std::span<const uint8_t> stream, CNdPicDoc& doc, const CLanguageMgr* lang,
                                std::vector<std::string>* warnings) {
    // ctx lives only for this call. Its warnings are handed out only if Serialize returns
    // normally; an exception reaches the caller and they are dropped.
    RtReadContext ctx;
    ctx.lang = lang;
    ScopedReadContext scope(ctx);
    CArchive ar(stream);
    ar.SetClassTable(RtClassTable());
    doc.Serialize(ar);
    if (warnings) *warnings = std::move(ctx.warnings);
}

bool CPicManager::LoadPictureFile(CNdPicDoc& doc, int number) {
    // doc.number is set even when loading fails. On any failure the picture is cleared, lastError_
    // names the cause, and message_ (if set) gets a message id and the trimmed name.
    lastError_ = PicLoadError::None;
    doc.number = number;
    const UString* name = GetPictureName(number);
    if (!name) {
        lastError_ = PicLoadError::NotInList;
        return false;
    }
    const UString shown = Trim(*name);
    // The trimmed name is used for the file name, so the stored name may carry padding.
    const auto path = ResolveExisting(dir_ + ToUtf8(shown) + ".frm");
    auto fail = [&](PicLoadError e, int str) {
        doc.picture.Clear();
        lastError_ = e;
        if (message_) message_(str, shown);
        return false;
    };
    if (!path) return fail(PicLoadError::Missing, kStrMissing);
    EncFileLoad file(FromUtf8(*path));
    if (file.GetState() != EncFileLoad::Ok) return fail(PicLoadError::Unreadable, kStrUnreadable);
    std::vector<std::string> warnings;
    // Only archive errors and allocation failure turn into a false result; any other exception
    // propagates.
    try {
        ReadDocStream(file.Payload(), doc, lang_, &warnings);
    } catch (const CArchiveException&) {
        return fail(PicLoadError::Damaged, kStrUnreadable);
    } catch (const std::bad_alloc&) {
        return fail(PicLoadError::Damaged, kStrMemory);
    }
    // Each warning is prefixed with the picture name and goes through Warn, which drops it when no
    // warning callback is set.
    for (const std::string& w : warnings) Warn(CrtFormat(u"画面[%s]: %S", shown.c_str(), w.c_str()));
    return true;
}

// The number is checked before the document is allocated. The document lives only for this call,
// because BuildPicture moves its elements and scripts into t. On allocation failure while
// building, t is reset to an empty PicTables and message_ gets the memory id with no name.
bool CPicManager::LoadPictureInto(PicTables& t, int number) {
    t.number = number;
    if (!GetPictureName(number)) {
        lastError_ = PicLoadError::NotInList;
        return false;
    }
    auto doc = std::make_unique<CNdPicDoc>();
    if (!LoadPictureFile(*doc, number)) return false;
    try {
        BuildPicture(t, *doc);
    } catch (const std::bad_alloc&) {
        t = PicTables{};
        if (message_) message_(kStrMemory, {});
        return false;
    }
    return true;
}

// Works depth-first: [A, Picture[B, Lib[C]], D] yields A, B, C, D in out. Group objects themselves
// are not kept, and clearing in destroys them. Null entries are skipped.
void FlattenElements(std::vector<std::unique_ptr<CNdControl>>& in, std::vector<std::unique_ptr<CNdControl>>& out) {
    for (auto& e : in) {
        if (!e) continue;
        if (auto* p = dynamic_cast<CNdPicture*>(e.get())) FlattenElements(p->elements, out);
        else if (auto* l = dynamic_cast<CNdLibItem*>(e.get())) FlattenElements(l->children, out);
        else out.push_back(std::move(e));
    }
    in.clear();
}

bool CPicManager::ValidTokens(const ScriptToken* t) const {
    // With no token list, or no varExists callback to ask, the list is accepted. Otherwise it is
    // rejected at the first variable or attribute token whose first word varExists does not know.
    if (!t || !scripts_.varExists) return true;
    for (; t->kind != tokEnd; ++t)
        if ((t->kind == tokVariable || t->kind == tokAttribute) && !scripts_.varExists(t->Word(0))) return false;
    return true;
}

// Compiles each script of one element in place and appends the variables its output scripts read
// to vars. vars is not cleared, and duplicates are left for the caller to remove.
void CPicManager::CompileLinks(CNdControl& e, const UString& picture, std::vector<int>& vars) {
    std::vector<uint16_t> read;
    // A list from the file is checked before anything reads the database through it.
    auto compile = [&](CNdLink& l, bool collect) {
        if (l.Tokens() && !ValidTokens(l.Tokens())) {
            Warn(CrtFormat(u"画面[%s]: 变量号超出数据库的标记表已丢弃", picture.c_str()));
            l.DropTokens();
        }
        // Text is cleared only after it compiled; without a compile callback it stays. collect
        // decides whether the link's reads go into the element's list.
        if (!l.Tokens() && !l.expr.empty() && scripts_.compile) {
            l.SetTokens(scripts_.compile(l.expr, 0));
            l.expr.clear();
        }
        if (collect && l.Tokens() && scripts_.collectVars) scripts_.collectVars(l.Tokens(), read);
    };
    if (auto* trend = dynamic_cast<CNdTrend*>(&e)) {
        // Curves of real-time trends count as reads; historical trend curves are compiled but not
        // collected.
        for (auto& c : trend->curves) compile(*c.link, dynamic_cast<CNdRealTrend*>(&e) != nullptr);
    } else {
        for (auto& link : e.links) {
            // Shift links are neither compiled nor collected.
            if (!link || dynamic_cast<CEvtShift*>(link.get())) continue;
            const bool input = dynamic_cast<CNdEvent*>(link.get()) != nullptr;
            // A button's press and repeat scripts are compiled but their reads are never
            // collected. Input events likewise compile without collecting.
            if (auto* b = dynamic_cast<CEvtBtn*>(link.get())) {
                compile(b->press, false);
                compile(b->repeat, false);
            }
            compile(*link, !input);
        }
    }
    for (uint16_t v : read) vars.push_back(v);
}

// Moves everything out of doc into t: header fields are copied, scripts and elements are taken,
// and doc.picture ends empty.
void CPicManager::BuildPicture(PicTables& t, CNdPicDoc& doc) {
    t.name = Trim(doc.name);
    t.kind = doc.kind;
    t.background = doc.background;
    t.hasTitle = doc.hasTitle != 0;
    t.titleId = doc.titleId;
    t.borderWidth = doc.borderWidth, t.borderLight = doc.borderLight, t.borderDark = doc.borderDark;
    t.rect = doc.rect;
    // Unlike compile in CompileLinks, this always clears the text, so a script with text but no
    // compile callback ends with neither text nor tokens. Each of the three picture scripts is
    // compiled with its own trigger value.
    auto take = [&](CNdLink& from, int trigger) {
        auto l = std::make_unique<CNdLink>();
        l->expr = std::move(from.expr);
        l->SetTokens(from.Tokens() ? CopyScriptTokens(from.Tokens(), false) : nullptr);
        from.DropTokens();
        if (l->Tokens() && !ValidTokens(l->Tokens())) {
            Warn(CrtFormat(u"画面[%s]: 变量号超出数据库的标记表已丢弃", t.name.c_str()));
            l->DropTokens();
        }
        if (!l->Tokens() && !l->expr.empty() && scripts_.compile) l->SetTokens(scripts_.compile(l->expr, trigger));
        l->expr.clear();
        return l;
    };
    t.open = take(doc.open, 9);
    t.cyclic = take(doc.cyclic, 10);
    t.close = take(doc.close, 11);
    t.period = doc.period;

    t.elements.clear();
    FlattenElements(doc.picture.elements, t.elements);
    doc.picture.Clear();

    // These lists hold positions in t.elements, and one element can appear in several of them.
    t.animated.clear(), t.inputs.clear(), t.windowKinds.clear();
    for (size_t i = 0; i < t.elements.size(); ++i) {
        const CNdControl& e = *t.elements[i];
        // Pipes count as animated through an output link whose sub-kind lies in this range; any
        // element counts through blinking.
        const bool pipe = dynamic_cast<const CNdPipe*>(&e) && (e.linkMask & LMB_Output) && e.linkSubKinds >= 1536 &&
                          e.linkSubKinds <= 1791;
        if ((e.linkMask & LMB_Blink) || pipe) t.animated.push_back(uint32_t(i));
        if (e.linkMask & LMB_Input) t.inputs.push_back(uint32_t(i));
        if (IsWindowKind(e)) t.windowKinds.push_back(uint32_t(i));
    }

    // The variable map in one pass: element lists per variable, then laid out in order
    // of first use (each group in element order).
    t.elementVars.assign(t.elements.size(), {});
    std::vector<int> order;                          // variables by first use
    std::vector<std::vector<uint16_t>> byVar;        // parallel to order
    std::vector<int32_t> slot;                       // variable -> position in order, -1 none
    // Example: element 0 reads {5, 3} and element 1 reads {3, 7}. After sort and unique, order is
    // [3, 5, 7] and byVar is [[0, 1], [0], [1]]. The loop below then gives varMap entries (3, 2,
    // 0), (5, 1, 2), (7, 1, 3) and varElements [0, 1, 0, 1].
    for (size_t i = 0; i < t.elements.size(); ++i) {
        std::vector<int>& vars = t.elementVars[i];
        CompileLinks(*t.elements[i], t.name, vars);
        std::sort(vars.begin(), vars.end());
        vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
        for (int v : vars) {
            // Ids outside 1..65535 stay in elementVars but get no map entry, since the map stores
            // them in 16 bits.
            if (v <= 0 || v > 65535) continue;
            // slot grows only up to the largest id seen, and new cells are marked unseen.
            if (size_t(v) >= slot.size()) slot.resize(size_t(v) + 1, -1);
            if (slot[size_t(v)] < 0) {
                slot[size_t(v)] = int32_t(order.size());
                order.push_back(v);
                byVar.emplace_back();
            }
            // vars has no repeats, so an element joins a group at most once, and each group stays
            // in ascending element order.
            byVar[size_t(slot[size_t(v)])].push_back(uint16_t(std::min<size_t>(i, 65535)));
        }
    }
    t.varMap.clear();
    t.varElements.clear();
    for (size_t k = 0; k < order.size(); ++k) {
        // Each entry holds the variable, its element count and the offset of its first element in
        // varElements.
        t.varMap.push_back({uint16_t(order[k]), uint16_t(byVar[k].size()), uint16_t(t.varElements.size())});
        t.varElements.insert(t.varElements.end(), byVar[k].begin(), byVar[k].end());
    }
}

}  // namespace nd::rt
