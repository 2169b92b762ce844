// The few reading operations of the object archive that the script catalogue needs.
// The project's archive classes answer through this interface; until they are wired
// in, OpenXmlObjArForRead reads the XML encoding itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nd/ustring.h"

namespace nd::script {

class ObjArReader {
public:
    virtual ~ObjArReader() = default;
    // Makes the child of that name current; a missing child leaves the current node
    // current and still succeeds, so its keys read as their defaults.
    virtual void EnterNode(UStringView name) = 0;
    virtual void LeaveNode() = 0;
    virtual bool HasNode(UStringView name) const = 0;
    virtual UString ReadString(UStringView key, UStringView def) const = 0;
    // A key stored as text is read as a decimal number; the default when that fails.
    virtual int32_t ReadInt(UStringView key, int32_t def) const = 0;
};

// Opens an archive for reading in the XML mode: none when neither the file nor its
// ".XBIN" twin exists (no message). A file that exists but cannot be read reports
// "文件错误:[path]" and gives none.
using ObjArOpener = std::function<std::unique_ptr<ObjArReader>(const std::string& path)>;

// The XML encoding only; a binary ".XBIN" twin is not read by this opener.
std::unique_ptr<ObjArReader> OpenXmlObjArForRead(const std::string& path);

}  // namespace nd::script
