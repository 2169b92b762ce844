// The services of neighbouring subsystems the graphic model calls: the script
// checker's variable rename, the language table's text registration, the picture
// editor's hidden parent window and its bitmap library. Each program installs its own; tests install fakes.
#pragma once

#include <cstdint>

#include "nd/ustring.h"

namespace nd::draw {
class DC;
class Graphics;
}  // namespace nd::draw

namespace nd {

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

struct GraphicServices {
    ScriptServices* script = nullptr;
    LanguageRegistry* language = nullptr;
    PicEditorServices* editor = nullptr;
    ImageLibrary* images = nullptr;  // none: no image exists
};

// The installed services; a missing one makes its operations do nothing.
GraphicServices& Services();

}  // namespace nd

// Special-function bindings of a link, owned by it; built by the compiler's side.
class TSFData {
public:
    virtual ~TSFData() = default;
};
