// OPC browsing over an in-memory server.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include <map>

#include "form_widgets.h"
#include "nd/OpcAccess.h"
#include "nd/forms/DataForms.h"
#include "nd/ui/dialoghook.h"

namespace {

using nd::OpcNode;
using nd::UString;

// An address space as paths: "" is the root; a branch listed in `refused` cannot be entered.
struct FakeServer : nd::IOpcServer {
    // Keyed by the dotted path from the root. The pair is (branches, leaves) at that level.
    std::map<UString, std::pair<std::vector<UString>, std::vector<UString>>> levels;   // branches, leaves
    std::vector<UString> refused;
    UString at;
    std::vector<UString> moves;
    // Going to the root just clears the current path.
    bool ToRoot() override { return at.clear(), true; }
    // A refusal matches the branch name alone, not its full path. The move is recorded even when
    // it is refused.
    bool Down(const UString& b) override {
        moves.push_back(u"down " + b);
        for (const UString& r : refused)
            if (r == b) return false;
        at = at.empty() ? b : at + u"." + b;
        return true;
    }
    // Drops the last dotted segment. At the root the path stays empty.
    bool Up() override {
        moves.push_back(u"up");
        const size_t dot = at.rfind(u'.');
        at = dot == UString::npos ? UString() : at.substr(0, dot);
        return true;
    }
    // Returns false for a path with no entry. That is how an unlistable level is modelled.
    bool Branches(std::vector<UString>& out) override {
        auto it = levels.find(at);
        if (it == levels.end()) return false;
        out = it->second.first;
        return true;
    }
    bool Leaves(std::vector<UString>& out) override {
        auto it = levels.find(at);
        if (it == levels.end()) return false;
        out = it->second.second;
        return true;
    }
};

// Item ids of every leaf, depth first.
void Ids(const std::vector<OpcNode>& level, std::vector<UString>& path, std::vector<UString>& out) {
    for (const OpcNode& n : level) {
        path.push_back(n.name);
        if (n.leaf) out.push_back(nd::OpcItemId(path));
        Ids(n.children, path, out);
        path.pop_back();
    }
}

// At the root are branches Plant and Locked and leaf Top. Locked refuses entry, so the result has
// three nodes and Locked has no children.
TEST(Opc, TreeAndItemIds) {
    FakeServer s;
    s.levels[u""] = {{u"Plant", u"Locked"}, {u"Top"}};
    s.levels[u"Plant"] = {{u"Line1"}, {u"Flow"}};
    s.levels[u"Plant.Line1"] = {{}, {u"Temp"}};
    s.levels[u"Locked"] = {{}, {u"Never"}};
    s.refused = {u"Locked"};
    std::vector<OpcNode> root;
    ASSERT_TRUE(nd::BrowseOpcTree(s, root));
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0].name, u"Plant");
    EXPECT_EQ(root[2].name, u"Top") << "branches first, then leaves";
    EXPECT_TRUE(root[1].children.empty()) << "a branch that refuses the move stays empty";
    std::vector<UString> path, ids;
    Ids(root, path, ids);
    EXPECT_EQ(ids, (std::vector<UString>{u"Plant.Line1.Temp", u"Plant.Flow", u"Top"}));
    // The server's path is empty again, so the browse climbed back out of every branch it entered.
    EXPECT_EQ(s.at, u"") << "every step down is followed by a step up";
}

// An empty server cannot list its root. The call fails and also clears the stale node passed in.
TEST(Opc, RootThatCannotBeListed) {
    FakeServer s;
    std::vector<OpcNode> root{{u"stale", true, {}}};
    EXPECT_FALSE(nd::BrowseOpcTree(s, root));
    EXPECT_TRUE(root.empty());
}

// With no reachable server, the list is emptied and the error is replaced with Str_OpcNotHere.
// Connect returns null.
TEST(Opc, ThisSystemReachesNoServer) {
    std::vector<UString> list{u"stale"};
    UString error = u"stale";
    EXPECT_FALSE(nd::ListOpcServers(list, error, u""));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(error, nd::Str_OpcNotHere);
    EXPECT_EQ(nd::OpcAccess().Connect(u"Vu.Sim", u""), nullptr);
}

// The browser over an access that knows one server.
struct FakeAccess : nd::IOpcAccess {
    FakeServer server;
    std::vector<UString> connects;
    bool ListServers(const UString&, std::vector<UString>& out, UString&) override {
        out = {u"Vu.Sim"};
        return true;
    }
    // Records "host/progId" for every attempt. Each connection gets its own copy of `server`.
    std::unique_ptr<nd::IOpcServer> Connect(const UString& progId, const UString& host) override {
        connects.push_back(host + u"/" + progId);
        if (progId != u"Vu.Sim") return nullptr;
        return std::make_unique<FakeServer>(server);
    }
};

// Searches the whole tree for an exact text match and returns the first found, or null.
QTreeWidgetItem* Find(QTreeWidget* t, const QString& text) {
    const auto found = t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Three browses of the same server. Only the first presses refresh, so `connects` should hold a
// single entry with an empty host.
TEST(OpcBrowser, RefreshPickAndKeptTree) {
    using nd::ui::DialogHook;
    using formtest::W;
    FakeAccess access;
    access.server.levels[u""] = {{u"Plant"}, {u"Top"}};
    access.server.levels[u"Plant"] = {{u"Line1"}, {}};
    access.server.levels[u"Plant.Line1"] = {{}, {u"Temp"}};
    // Installs the fake access. It is removed again at the end of the test.
    nd::SetOpcAccess(&access);
    QWidget parent;
    nd::forms::Context().parent = &parent;
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            W<QPushButton>(d, "btnRefresh")->click();
            auto* t = W<QTreeWidget>(d, "tree1");
            t->setCurrentItem(Find(t, QStringLiteral("Temp")));
            W<QPushButton>(d, "btnDlgOk")->click();
        });
        EXPECT_EQ(nd::forms::BrowseOpcItem(u"Vu.Sim", u""), u"Plant.Line1.Temp");
        EXPECT_EQ(hook.Shown()[0].caption, u" Nordalune OPC浏览器 -- Vu.Sim");
    }
    {
        // The same server again: the tree is there at once; a branch does not close it.
        DialogHook hook;
        bool stayed = false;
        int rows = 0;
        hook.Answer([&](QDialog& d) {
            auto* t = W<QTreeWidget>(d, "tree1");
            rows = t->topLevelItemCount();
            t->setCurrentItem(Find(t, QStringLiteral("Plant")));
            W<QPushButton>(d, "btnDlgOk")->click();
            stayed = d.isVisible();
            W<QPushButton>(d, "btnDlgCancel")->click();
        });
        EXPECT_EQ(nd::forms::BrowseOpcItem(u"Vu.Sim", u""), u"");
        EXPECT_EQ(rows, 2);
        EXPECT_TRUE(stayed);
    }
    {
        // Another host starts empty; OK without a choice says so.
        DialogHook hook;
        int rows = -1;
        hook.Answer([&](QDialog& d) {
            rows = W<QTreeWidget>(d, "tree1")->topLevelItemCount();
            W<QPushButton>(d, "btnDlgOk")->click();
        });
        hook.Answer(DialogHook::Key(Qt::Key_Return));
        hook.Answer(DialogHook::Click(u"取消"));
        EXPECT_EQ(nd::forms::BrowseOpcItem(u"Vu.Sim", u"plc2"), u"");
        EXPECT_EQ(rows, 0);
        ASSERT_EQ(hook.Shown().size(), 2u);
        EXPECT_EQ(hook.Shown()[1].text, u"没有选择任何变量！");
        EXPECT_EQ(hook.Shown()[0].caption, u" Nordalune OPC浏览器 -- plc2:Vu.Sim");
    }
    EXPECT_EQ(access.connects, (std::vector<UString>{u"/Vu.Sim"})) << "only a refresh connects";
    // Removes the fake access and clears the shared Context, so neither outlives the local objects
    // they point to.
    nd::SetOpcAccess(nullptr);
    nd::forms::Context() = {};
}

}  // namespace
