// What NdPrjCfg edits, without widgets: the runtime folder it works on, the ports and
// devices of its PrjDevice.xml, the checks of the values typed, and the save that keeps
// a ".bak" copy and every element and attribute it does not change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nd/ustring.h"
#include "nd/xml.h"

namespace nd::prjcfg {

// The runtime project folder (ending in "/"): the "dir" of section "Project" in the
// runtime's settings file beside the program when that folder holds Project.ndeprj,
// else the folder "Runtime" beside the program.
std::string FindRuntimeProjectDir(const std::string& programDir);

enum class PortKind { Com, Net, Other };

struct DeviceItem {
    xml::Element el;
    UString name;
    int paramCount = 0;
    UString address;  // Param0, the station number
};

struct PortItem {
    xml::Element el;
    PortKind kind = PortKind::Other;
    UString kindText;  // PortKind as written
    UString name;
    int32_t comNumber = 0;
    UString baud;
    UString ip;
    int32_t hostPort = 0;
    std::vector<DeviceItem> devices;
};

class PrjDeviceFile {
public:
    // Reads the file. A missing or malformed file, or counts that do not match the
    // elements present, fail with a message and leave nothing loaded.
    bool Load(const std::string& path, std::string& error);
    const std::string& Path() const { return path_; }
    std::vector<PortItem>& Ports() { return ports_; }
    const std::vector<PortItem>& Ports() const { return ports_; }

    // Writes the edited values into their elements (the other attributes stay).
    void Store(const PortItem& port);
    void Store(const DeviceItem& device);

    // Copies the file to "<file>.bak", replacing an older copy.
    bool Backup(std::string& error) const;
    // Saves the document in UTF-16 over the file.
    bool Save(std::string& error) const;

private:
    std::string path_;
    xml::Document doc_;
    std::vector<PortItem> ports_;
};

// Checks of the values typed; each answers the message to show, or nothing. `self` is
// the index of the port being checked, so it does not collide with itself.
std::optional<UString> CheckComPort(UStringView portText, UStringView baudText, size_t self,
                                    const std::vector<PortItem>& ports, int32_t& number);
std::optional<UString> CheckNetPort(UStringView ipText, UStringView portText, size_t self,
                                    const std::vector<PortItem>& ports, int32_t& number);
std::optional<UString> CheckDeviceAddress(UStringView text);

}  // namespace nd::prjcfg
