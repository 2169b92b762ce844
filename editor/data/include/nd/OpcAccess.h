// OPC Data Access 2.0 as the editor uses it: the servers of a host, and the address space
// of one server browsed level by level. No connection outlives one listing or one browse.
// This system has no COM: its access answers that no server can be reached; tests put an
// in-memory server behind the same interface.
#pragma once

#include <memory>
#include <vector>

#include "nd/ustring.h"

namespace nd {

// One connection to one server's address space.
class IOpcServer {
public:
    virtual ~IOpcServer() = default;
    virtual bool ToRoot() = 0;
    virtual bool Down(const UString& branch) = 0;
    virtual bool Up() = 0;
    // False when the position refuses to be listed.
    virtual bool Branches(std::vector<UString>& out) = 0;
    virtual bool Leaves(std::vector<UString>& out) = 0;
};

class IOpcAccess {
public:
    virtual ~IOpcAccess() = default;
    // The ProgIDs of the DA 2.0 servers of the host (empty: this computer).
    virtual bool ListServers(const UString& host, std::vector<UString>& out, UString& error) = 0;
    // None when the server cannot be reached or refuses the browse interface.
    virtual std::unique_ptr<IOpcServer> Connect(const UString& progId, const UString& host) = 0;
};

// The access in use (this system's by default; none puts it back); answers the previous one.
IOpcAccess& OpcAccess();
IOpcAccess* SetOpcAccess(IOpcAccess* access);

// Clears the error text, then lists the servers.
bool ListOpcServers(std::vector<UString>& list, UString& error, const UString& host);

struct OpcNode {
    UString name;
    bool leaf = false;
    std::vector<OpcNode> children;
};

// The whole address space under the root: per level the branches, then the leaves, then
// each branch's own level. A branch the server refuses to enter stays empty. False when
// the root cannot be listed.
bool BrowseOpcTree(IOpcServer& server, std::vector<OpcNode>& root);

// Names from the root to a node joined by ".".
UString OpcItemId(const std::vector<UString>& path);

inline constexpr const char16_t* Str_OpcNotHere = u"本系统没有OPC(COM)服务，无法连接OPC服务器";

}  // namespace nd
