/*
 * Holds one process-wide OPC access object that callers can replace, and builds browse trees from
 * a connected server. The default object finds no servers and connects to nothing. SetOpcAccess
 * swaps the current object and returns the previous one so it can be restored; passing null
 * selects the default again. BrowseOpcTree moves the server to its root and walks it depth first
 * with Down and Up, filling nested OpcNode vectors.
 */
#include "nd/OpcAccess.h"

namespace nd {

namespace {

class NoOpc final : public IOpcAccess {
public:
    bool ListServers(const UString& /*host*/, std::vector<UString>& out, UString& error) override {
        out.clear();
        error = Str_OpcNotHere;
        return false;
    }
    std::unique_ptr<IOpcServer> Connect(const UString&, const UString&) override { return nullptr; }
};

IOpcAccess* Default() {
    static NoOpc none;
    return &none;
}

// Returns a reference so SetOpcAccess can rebind the pointer; the function-local static is set to
// the default on first use.
IOpcAccess*& Current() {
    static IOpcAccess* current = Default();
    return current;
}

// Deep enough for any real address space; a server that answers every Down with more
// branches must not run the editor out of stack.
constexpr int kMaxDepth = 64;

// Branches are pushed before leaves, so the first `branches` entries of level are exactly the
// nodes to descend into. A failing Leaves call leaves only the branches, and a failing Down leaves
// that branch with no children. The recursive call's result is ignored.
bool FillLevel(IOpcServer& s, std::vector<OpcNode>& level, int depth) {
    std::vector<UString> names;
    if (!s.Branches(names)) return false;
    const size_t branches = names.size();
    for (UString& n : names) level.push_back({std::move(n), false, {}});
    names.clear();
    if (s.Leaves(names))
        for (UString& n : names) level.push_back({std::move(n), true, {}});
    if (depth >= kMaxDepth) return true;
    for (size_t i = 0; i < branches; ++i) {
        if (!s.Down(level[i].name)) continue;
        FillLevel(s, level[i].children, depth + 1);
        s.Up();
    }
    return true;
}

}  // namespace

IOpcAccess& OpcAccess() { return *Current(); }

IOpcAccess* SetOpcAccess(IOpcAccess* access) {
    IOpcAccess* old = Current();
    Current() = access ? access : Default();
    return old;
}

bool ListOpcServers(std::vector<UString>& list, UString& error, const UString& host) {
    error.clear();
    return OpcAccess().ListServers(host, list, error);
}

bool BrowseOpcTree(IOpcServer& server, std::vector<OpcNode>& root) {
    root.clear();
    server.ToRoot();
    return FillLevel(server, root, 0);
}

// Joins segments with '.', so {"Dev","Tag"} gives "Dev.Tag" and an empty path gives an empty id.
UString OpcItemId(const std::vector<UString>& path) {
    UString id;
    for (const UString& p : path) {
        if (!id.empty()) id += u'.';
        id += p;
    }
    return id;
}

}  // namespace nd
