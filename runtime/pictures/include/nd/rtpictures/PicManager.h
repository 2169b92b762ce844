// The project's picture list, the reading of a compiled picture and the tables a
// picture window runs on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/rtpictures/RtPicture.h"

namespace nd::rt {

struct PicVarEntry {
    uint16_t var = 0;
    uint16_t count = 0;
    uint16_t start = 0;
};
static_assert(sizeof(PicVarEntry) == 6);

// What a window takes over from the picture list. Index lists carry their counts: a
// picture's first element (index 0) animates, takes input and is mapped like any other.
struct PicTables {
    UString name;
    int number = 0;
    int kind = 2;
    NdRect rect;
    int32_t background = 0xFFFFFF;
    bool hasTitle = false;
    int32_t titleId = 0;
    int32_t borderWidth = 0, borderLight = 0, borderDark = 0;
    std::vector<std::unique_ptr<CNdControl>> elements;  // groups flattened
    std::vector<uint32_t> animated, inputs, windowKinds;
    std::unique_ptr<CNdLink> open, cyclic, close;
    int32_t period = 1000;
    std::vector<PicVarEntry> varMap;
    std::vector<uint16_t> varElements;  // grouped by variable
    // Variables each element's non-input links read (the registrations use them).
    std::vector<std::vector<int>> elementVars;
};

// The compiler and the database as the build needs them (the frame wires the script
// compiler; tests give their own).
struct PictureScripts {
    // Compiles a link's or script's text; none for no tokens. trigger: 0 links, 9..11 scripts.
    std::function<ScriptToken*(const UString& text, int trigger)> compile;
    std::function<void(const ScriptToken*, std::vector<uint16_t>&)> collectVars;
    // True for a variable number the database holds.
    std::function<bool(int)> varExists;
};

enum class PicLoadError { None, NotInList, Missing, Unreadable, Damaged };

class CPicManager {
public:
    // Reads the PicMgr list of project.ndeprj in `projectDir` (ending in a separator).
    bool Load(const std::string& projectDir);
    // Entries set directly (tests, tools).
    void SetList(std::vector<UString> names);

    int FindPicture(UStringView name) const;  // 0 when absent
    const UString* GetPictureName(int number) const;
    size_t Count() const { return names_.size(); }

    void SetLanguage(const CLanguageMgr* lang) { lang_ = lang; }
    void SetScripts(PictureScripts s) { scripts_ = std::move(s); }
    // Messages by resource string number (34 missing, 35 unreadable, 38 memory) with the
    // picture's name; the frame shows them with the warning icon. Warnings go to the log.
    void SetMessage(std::function<void(int, const UString&)> m) { message_ = std::move(m); }
    void SetWarning(std::function<void(const UString&)> w) { warning_ = std::move(w); }

    // Reads <name>.frm of the project folder into the document.
    bool LoadPictureFile(CNdPicDoc& doc, int number);
    bool LoadPictureInto(PicTables& t, int number);
    void BuildPicture(PicTables& t, CNdPicDoc& doc);
    PicLoadError LastError() const { return lastError_; }

    // The document of a compiled picture's bytes (the container's payload), with
    // warnings for `name`; throws CArchiveException.
    static void ReadDocStream(std::span<const uint8_t> stream, CNdPicDoc& doc, const CLanguageMgr* lang,
                              std::vector<std::string>* warnings = nullptr);

private:
    void Warn(const UString& text) const;
    void CompileLinks(CNdControl& e, const UString& picture, std::vector<int>& vars);
    bool ValidTokens(const ScriptToken* t) const;

    std::string dir_;
    std::vector<UString> names_;
    const CLanguageMgr* lang_ = nullptr;
    PictureScripts scripts_;
    std::function<void(int, const UString&)> message_;
    std::function<void(const UString&)> warning_;
    PicLoadError lastError_ = PicLoadError::None;
};

// Moves every element out of a container tree (the picture, library elements) in
// drawing order; groups stay single elements.
void FlattenElements(std::vector<std::unique_ptr<CNdControl>>& in, std::vector<std::unique_ptr<CNdControl>>& out);

}  // namespace nd::rt
