// The services of neighbouring subsystems the graphic model calls: the script
// checker's variable rename, the language table's text registration, the picture
// editor's hidden parent window and its bitmap library. Each program installs its own; tests install fakes.
#pragma once

#include <cstdint>
#include <vector>

#include "nd/ustring.h"

class CNdParamItem;
class CNdParamUnion;

namespace nd::draw {
class DC;
class Graphics;
}  // namespace nd::draw

namespace nd {

class ProjectLookups;
class WindowPreviewFactory;

class ScriptServices {
public:
    virtual ~ScriptServices() = default;
    // The text with every whole-identifier occurrence of oldName replaced, or an empty
    // text when nothing changed.
    virtual UString ReplaceScriptVarName(const UString& text, const UString& oldName, const UString& newName) = 0;
};

class LanguageRegistry {
public:
    virtual ~LanguageRegistry() = default;
    // Assigns or reuses the id of a translatable text and writes it into id.
    virtual void RegisterString(const UString& description, const UString& text, int32_t& id) = 0;
};

class PicEditorServices {
public:
    virtual ~PicEditorServices() = default;
    // The hidden form that parents the live windows of window elements.
    virtual void* WinCtrlParent() = 0;
};

// The project's bitmap library, as image and button elements draw from it.
class ImageLibrary {
public:
    virtual ~ImageLibrary() = default;
    // The library holds an image with this id.
    virtual bool BitmapExists(int32_t id) = 0;
    // The image stretched into (x, y, w, h); corners cut round when both sizes are not 0.
    // An unknown id draws nothing.
    virtual void DrawLibImage(draw::DC& dc, int32_t id, int x, int y, int w, int h, int rndW, int rndH) = 0;
    // The same on the float surface, without rounding.
    virtual void DrawLibImageGdiPlus(draw::Graphics& g, int32_t id, int x, int y, int w, int h) = 0;
};

// A variable an expression names, with its dictionary kind (1 discrete .. 4 string).
struct VarNameType {
    int32_t Code = 0;
    UString Name;
    bool operator==(const VarNameType&) const = default;
};

// A compile message as the elements build it; the services post it with the picture's
// category. Sub numbers a script inside a button event, Slot the link slot.
struct CompileMessage {
    int32_t Level = 1;
    UString Owner;
    UString Detail;
    UString Text;
    int32_t Ref = 0;
    uint16_t Sub = 0;
    uint16_t Slot = 0;
    // The display size of the element being compiled, for its image checks.
    int32_t DisplayW = 0;
    int32_t DisplayH = 0;
};

// Which checker a text goes through.
enum class ExpCheck { Statements, NumExpr, StrExpr, FloatTarget, BoolTarget, StrTarget };

// What compiling elements needs of the compiler, the script checker, the users' security
// groups and the bitmap library. The editor installs one adapter; tests install fakes.
class CompileServices {
public:
    virtual ~CompileServices() = default;
    // The next compiled id of this compilation, from 1.
    virtual int32_t NextObjectId() = 0;
    virtual void AddCompileMsg(const CompileMessage& m) = 0;
    // The text passes the checker.
    virtual bool CheckExpression(ExpCheck kind, UStringView text) = 0;
    // One usage record per distinct variable the text names, at the message's place.
    virtual void PostVarUsage(UStringView text, const CompileMessage& where) = 0;
    // Appends each variable the expression names that the list does not hold yet.
    virtual void CollectExpVarNames(UStringView text, std::vector<VarNameType>& list) = 0;
    // The dictionary kind of a variable (1 .. 4), 0 when the dictionary has none of that name.
    virtual int32_t VariableKind(UStringView name) = 0;
    virtual bool SecurityGroupExists(int32_t id) = 0;
    // Counts one use of a library image shown at w x h; false when the library has no such image.
    virtual bool NoteImageUse(int32_t id, int32_t w, int32_t h) = 0;
};

// A parametrised-control definition, as the elements made from it read it.
class TParamConfig {
public:
    virtual ~TParamConfig() = default;
    virtual UString IntName() const = 0;
    virtual bool KeepAspectRatio() const = 0;
    // The one-letter type of each parameter in order ("V" and "B" hold variable names).
    virtual std::vector<UString> ParamTypes() const = 0;
    // The definition's capability defaults, by ObjCap index.
    virtual int32_t Cap(int index) const = 0;
};

// The catalogue of parametrised controls and their generator.
class ParamControlCatalogue {
public:
    virtual ~ParamControlCatalogue() = default;
    // None for a name no definition has.
    virtual const TParamConfig* FindConfig(UStringView intName) = 0;
    // Generate the children into the element through its SetChildren; the generator's result.
    virtual int BuildParamItem(CNdParamItem& item) = 0;
    virtual int BuildParamUnion(CNdParamUnion& group) = 0;
};

struct GraphicServices {
    ScriptServices* script = nullptr;
    LanguageRegistry* language = nullptr;
    PicEditorServices* editor = nullptr;
    ImageLibrary* images = nullptr;  // none: no image exists
    CompileServices* compile = nullptr;  // none: nothing is checked or counted
    ParamControlCatalogue* params = nullptr;  // none: no definition exists
    ProjectLookups* project = nullptr;  // none: built-in formats, no groups, options off, nothing logged
    WindowPreviewFactory* previews = nullptr;  // none: window elements show no live window
};

// The installed services; a missing one makes its operations do nothing.
GraphicServices& Services();

}  // namespace nd

// Special-function bindings of a link, owned by it; built by the compiler's side.
class TSFData {
public:
    virtual ~TSFData() = default;
};
