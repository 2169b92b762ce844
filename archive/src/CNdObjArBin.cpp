#include "nd/CNdObjArBin.h"

#include <cstring>
#include <unordered_map>

#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/numtext.h"

namespace nd {

namespace {
constexpr size_t kHeader = 16;
constexpr size_t kBlockHeader = 24;
}  // namespace

struct CNdObjArBin::WValue {
    UString key;
    int32_t type;
    UString text;
    int32_t i = 0;
    double d = 0;
};

struct CNdObjArBin::WNode {
    WNode* parent;
    uint32_t id;
    UString name;
    std::vector<WValue> values;
    std::vector<WNode*> children;
};

struct CNdObjArBin::RNode {
    uint32_t parent;     // id, 0 for the root
    uint32_t childOff;   // file offset of the child id table
    uint32_t childCount;
    uint32_t nameOff;    // file offset of the name
    uint32_t nameLen;    // units
    uint32_t entryBase;  // first entry in rentries_
    uint32_t entryCount;
};

// Children by name for nodes with many of them, built on the first look-up, so that
// entering thousands of numbered children stays linear.
struct CNdObjArBin::ChildIndex {
    std::unordered_map<UString, uint32_t> first;  // name -> id of the first child of that name
};

struct CNdObjArBin::REntry {
    uint32_t keyOff;  // file offsets
    uint32_t keyLen;
    uint32_t valOff;
    int32_t type;
    uint32_t textLen;
};

CNdObjArBin::CNdObjArBin() = default;
CNdObjArBin::~CNdObjArBin() = default;

void CNdObjArBin::Reset() {
    wnodes_.clear();
    wcur_ = nullptr;
    file_.clear();
    rnodes_.clear();
    rentries_.clear();
    childIndex_.clear();
    rcur_ = 0;
    phantom_ = 0;
    lastFound_ = -1;
    open_ = false;
}

bool CNdObjArBin::Open(const UString& path, bool write) {
    Reset();
    path_ = path;
    storing_ = write;
    error_.clear();
    if (write) {
        auto root = std::make_unique<WNode>();
        root->parent = nullptr;
        root->id = 1;
        root->name = kRootName;
        wcur_ = root.get();
        wnodes_.push_back(std::move(root));
        open_ = true;
        return true;
    }
    std::vector<uint8_t> bytes;
    std::string err;
    if (!ReadWholeFile(PathFromU(path), bytes, &err)) {
        error_ = err;
        ReportFileError(path);
        return false;
    }
    if (!Load(std::move(bytes))) {
        error_ = ToUtf8(path) + ": " + error_;
        ReportFileError(path);
        return false;
    }
    return true;
}

bool CNdObjArBin::OpenBuffer(std::vector<uint8_t> file) {
    Reset();
    storing_ = false;
    error_.clear();
    return Load(std::move(file));
}

// Checks every bound of a loaded file before a single value is read: the header,
// the offset table, each block's length and counts, ids and the parent links (which
// must form a tree rooted at node 1), every entry's offsets and every terminator.
bool CNdObjArBin::Load(std::vector<uint8_t> file) {
    auto fail = [&](const char* why) {
        error_ = why;
        Reset();
        return false;
    };
    const size_t size = file.size();
    if (size <= kHeader) return fail("file too short");
    const uint8_t* f = file.data();
    if (LoadU32(f) != kMagic) return fail("not a binary archive");
    if (LoadU32(f + 4) != size) return fail("length field differs from the file size");
    const uint64_t payload = size - kHeader;
    if (payload < 4) return fail("no node table");
    const uint64_t n = LoadU32(f + kHeader);
    if (n == 0 || 4 * (n + 1) > payload) return fail("node count out of range");

    rnodes_.resize(size_t(n));
    for (uint64_t k = 1; k <= n; ++k) {
        const uint64_t off = LoadU32(f + kHeader + 4 * k);
        if (off < 4 * (n + 1) || off + kBlockHeader > payload) return fail("node offset out of range");
        const uint8_t* b = f + kHeader + off;
        const uint64_t blen = LoadU32(b);
        const uint32_t parent = LoadU32(b + 4);
        const uint32_t own = LoadU32(b + 8);
        const uint64_t c = LoadU32(b + 12);
        const uint64_t v = LoadU32(b + 16);
        const uint64_t l = LoadU32(b + 20);
        if (blen < kBlockHeader || off + blen > payload) return fail("block length out of range");
        if (own != k) return fail("node id differs from its table position");
        if (k == 1 ? parent != 0 : (parent == 0 || parent > n || parent == k)) return fail("bad parent id");
        const uint64_t nameAt = kBlockHeader + 4 * c + 12 * v;
        if (nameAt + 2 * (l + 1) > blen) return fail("block too short for its counts");
        if (LoadU16(b + nameAt + 2 * l) != 0) return fail("node name not terminated");
        for (uint64_t i = 0; i < c; ++i) {
            const uint32_t child = LoadU32(b + kBlockHeader + 4 * i);
            if (child < 2 || child > n) return fail("child id out of range");
        }
        RNode& r = rnodes_[size_t(k - 1)];
        r.parent = parent;
        r.childOff = uint32_t(kHeader + off + kBlockHeader);
        r.childCount = uint32_t(c);
        r.nameOff = uint32_t(kHeader + off + nameAt);
        r.nameLen = uint32_t(l);
        r.entryBase = uint32_t(rentries_.size());
        r.entryCount = uint32_t(v);
        // A text inside the block, NUL-terminated; its length in units.
        auto textAt = [&](uint64_t at, uint32_t& len) {
            if (at >= blen) return false;
            for (uint64_t p = at; p + 2 <= blen; p += 2) {
                if (LoadU16(b + p) == 0) {
                    len = uint32_t((p - at) / 2);
                    return true;
                }
            }
            return false;
        };
        for (uint64_t i = 0; i < v; ++i) {
            const uint8_t* e = b + kBlockHeader + 4 * c + 12 * i;
            REntry en{};
            const uint32_t keyRel = LoadU32(e);
            const uint32_t valRel = LoadU32(e + 4);
            en.type = int32_t(LoadU32(e + 8));
            if (!textAt(keyRel, en.keyLen)) return fail("value key out of range or not terminated");
            en.keyOff = uint32_t(kHeader + off + keyRel);
            en.valOff = uint32_t(kHeader + off + valRel);
            switch (en.type) {
            case kText:
                if (!textAt(valRel, en.textLen)) return fail("text value out of range or not terminated");
                break;
            case kInt:
                if (uint64_t(valRel) + 4 > blen) return fail("integer value out of range");
                break;
            case kReal:
                if (uint64_t(valRel) + 8 > blen) return fail("real value out of range");
                break;
            default:
                break;  // a kind no writer produces: reads give their defaults
            }
            rentries_.push_back(en);
        }
    }
    // Each listed child must name the listing node as its parent, and following the
    // parents from any node must reach the root: no cycles.
    for (uint32_t k = 0; k < n; ++k) {
        const RNode& r = rnodes_[k];
        for (uint32_t i = 0; i < r.childCount; ++i) {
            const uint32_t child = LoadU32(f + r.childOff + 4 * i);
            if (rnodes_[child - 1].parent != k + 1) return fail("child does not name its parent");
        }
    }
    std::vector<uint8_t> state(size_t(n), 0);  // 0 unknown, 1 on the current walk, 2 reaches the root
    state[0] = 2;
    std::vector<uint32_t> walk;
    for (uint32_t k = 1; k < n; ++k) {
        walk.clear();
        uint32_t cur = k;
        while (state[cur] == 0) {
            state[cur] = 1;
            walk.push_back(cur);
            cur = rnodes_[cur].parent - 1;
        }
        if (state[cur] == 1) return fail("parent links form a cycle");
        for (uint32_t w : walk) state[w] = 2;
    }
    file_ = std::move(file);
    rcur_ = 0;
    open_ = true;
    return true;
}

bool CNdObjArBin::Close() {
    if (storing_ && open_) {
        const std::vector<uint8_t> bytes = BuildFile();
        std::string err;
        open_ = false;
        if (!WriteWholeFile(PathFromU(path_), bytes, &err)) {
            Reset();
            throw ArchiveError("cannot write " + ToUtf8(path_) + ": " + err);
        }
    }
    Reset();
    return true;
}

std::vector<uint8_t> CNdObjArBin::BuildFile() {
    ByteWriter w;
    const uint32_t n = uint32_t(wnodes_.size());
    auto valueBytes = [](const WValue& v) -> uint64_t {
        return 2 * (v.key.size() + 1) + (v.type == kText ? 2 * (v.text.size() + 1) : (v.type == kInt ? 4 : 8));
    };
    {
        // One allocation for the whole file.
        uint64_t total = kHeader + 4 * (uint64_t(n) + 1);
        for (const auto& node : wnodes_) {
            uint64_t len = kBlockHeader + 4 * node->children.size() + 12 * node->values.size() +
                           2 * (node->name.size() + 1);
            for (const auto& v : node->values) len += valueBytes(v);
            total += (len + 7) & ~uint64_t(7);
        }
        if (total > UINT32_MAX) throw ArchiveError("archive too large for its format: " + ToUtf8(path_));
        w.data().reserve(size_t(total));
    }
    w.Zeros(kHeader);
    w.U32(n);
    w.Zeros(4 * size_t(n));
    for (const auto& node : wnodes_) {
        const size_t start = w.size();
        w.PatchU32(kHeader + 4 * node->id, uint32_t(start - kHeader));
        const uint32_t c = uint32_t(node->children.size());
        const uint32_t v = uint32_t(node->values.size());
        uint64_t pos = kBlockHeader + 4 * uint64_t(c) + 12 * uint64_t(v) + 2 * (node->name.size() + 1);
        std::vector<std::pair<uint32_t, uint32_t>> offsets;
        offsets.reserve(v);
        for (const auto& val : node->values) {
            offsets.emplace_back(uint32_t(pos), uint32_t(pos + 2 * (val.key.size() + 1)));
            pos += valueBytes(val);
        }
        const uint64_t blen = (pos + 7) & ~uint64_t(7);
        w.U32(uint32_t(blen));
        w.U32(node->parent ? node->parent->id : 0);
        w.U32(node->id);
        w.U32(c);
        w.U32(v);
        w.U32(uint32_t(node->name.size()));
        for (const WNode* child : node->children) w.U32(child->id);
        for (size_t i = 0; i < v; ++i) {
            w.U32(offsets[i].first);
            w.U32(offsets[i].second);
            w.I32(node->values[i].type);
        }
        w.Utf16(node->name, true);
        for (const auto& val : node->values) {
            w.Utf16(val.key, true);
            if (val.type == kText) w.Utf16(val.text, true);
            else if (val.type == kInt) w.I32(val.i);
            else w.F64(val.d);
        }
        w.Zeros(size_t(blen - (w.size() - start)));
        // The values are no longer needed once their block is built.
        std::vector<WValue>().swap(node->values);
    }
    w.PatchU32(0, kMagic);
    w.PatchU32(4, uint32_t(w.size()));
    return w.take();
}

bool CNdObjArBin::EnterNode(UStringView name) {
    if (storing_) {
        if (!wcur_) return false;
        auto node = std::make_unique<WNode>();
        node->parent = wcur_;
        node->id = uint32_t(wnodes_.size() + 1);
        node->name = UString(name);
        wcur_->children.push_back(node.get());
        wcur_ = node.get();
        wnodes_.push_back(std::move(node));
        return true;
    }
    if (!open_ || phantom_ > 0) {
        ++phantom_;
        return false;
    }
    const uint32_t child = FindChild(name);
    if (child == 0) {
        ++phantom_;
        return false;
    }
    rcur_ = child - 1;
    lastFound_ = -1;
    return true;
}

uint32_t CNdObjArBin::FindChild(UStringView name) {
    const RNode& r = rnodes_[rcur_];
    const uint8_t* f = file_.data();
    if (r.childCount <= kIndexedChildren) {
        for (uint32_t i = 0; i < r.childCount; ++i) {
            const uint32_t child = LoadU32(f + r.childOff + 4 * i);
            const RNode& c = rnodes_[child - 1];
            if (c.nameLen == name.size() && std::memcmp(f + c.nameOff, name.data(), 2 * name.size()) == 0)
                return child;
        }
        return 0;
    }
    auto& index = childIndex_[rcur_];
    if (!index) {
        index = std::make_unique<ChildIndex>();
        for (uint32_t i = 0; i < r.childCount; ++i) {
            const uint32_t child = LoadU32(f + r.childOff + 4 * i);
            const RNode& c = rnodes_[child - 1];
            UString childName(c.nameLen, u'\0');
            std::memcpy(childName.data(), f + c.nameOff, 2 * size_t(c.nameLen));
            index->first.emplace(std::move(childName), child);  // keeps the first of a name
        }
    }
    const auto it = index->first.find(UString(name));
    return it == index->first.end() ? 0 : it->second;
}

bool CNdObjArBin::LeaveNode() {
    if (storing_) {
        if (!wcur_ || !wcur_->parent) return false;  // the root has no parent
        wcur_ = wcur_->parent;
        return true;
    }
    if (phantom_ > 0) {
        --phantom_;
        return true;
    }
    if (!open_ || rnodes_[rcur_].parent == 0) return false;
    rcur_ = rnodes_[rcur_].parent - 1;
    lastFound_ = -1;
    return true;
}

bool CNdObjArBin::HasNode(UStringView name) {
    if (storing_) {
        if (!wcur_) return false;
        for (const WNode* c : wcur_->children)
            if (c->name == name) return true;
        return false;
    }
    if (!open_ || phantom_ > 0) return false;
    return FindChild(name) != 0;
}

// Values are nearly always read in the order written: try the entry found last and the
// one after it first, then scan.
int CNdObjArBin::FindKey(UStringView key) {
    if (!open_ || storing_ || phantom_ > 0) return -1;
    const RNode& r = rnodes_[rcur_];
    const uint8_t* f = file_.data();
    auto matches = [&](uint32_t i) {
        const REntry& e = rentries_[r.entryBase + i];
        return e.keyLen == key.size() && std::memcmp(f + e.keyOff, key.data(), 2 * key.size()) == 0;
    };
    // The same key again (a presence test before the read), then the next one.
    if (lastFound_ >= 0 && uint32_t(lastFound_) < r.entryCount && matches(uint32_t(lastFound_))) return lastFound_;
    const int probe = lastFound_ + 1;
    if (probe > 0 && uint32_t(probe) < r.entryCount && matches(uint32_t(probe))) return lastFound_ = probe;
    for (uint32_t i = 0; i < r.entryCount; ++i)
        if (matches(i)) return lastFound_ = int(i);
    return lastFound_ = -1;
}

UString CNdObjArBin::ReadString(UStringView key, UStringView def) {
    const int i = FindKey(key);
    if (i < 0) return UString(def);
    const REntry& e = rentries_[rnodes_[rcur_].entryBase + uint32_t(i)];
    if (e.type != kText) return UString(def);
    UString s(e.textLen, u'\0');
    std::memcpy(s.data(), file_.data() + e.valOff, 2 * size_t(e.textLen));
    return s;
}

int CNdObjArBin::ReadInt(UStringView key, int def) {
    const int i = FindKey(key);
    if (i < 0) return def;
    const REntry& e = rentries_[rnodes_[rcur_].entryBase + uint32_t(i)];
    if (e.type == kInt) return int32_t(LoadU32(file_.data() + e.valOff));
    if (e.type == kText) {
        UString s(e.textLen, u'\0');
        std::memcpy(s.data(), file_.data() + e.valOff, 2 * size_t(e.textLen));
        return TextToInt(s).value_or(def);
    }
    return def;
}

double CNdObjArBin::ReadFloat(UStringView key, double def) {
    const int i = FindKey(key);
    if (i < 0) return def;
    const REntry& e = rentries_[rnodes_[rcur_].entryBase + uint32_t(i)];
    const uint8_t* p = file_.data() + e.valOff;
    if (e.type == kReal) {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    if (e.type == kInt) return double(int32_t(LoadU32(p)));
    if (e.type == kText) {
        UString s(e.textLen, u'\0');
        std::memcpy(s.data(), p, 2 * size_t(e.textLen));
        return TextToFloat(s).value_or(def);
    }
    return def;
}

void CNdObjArBin::WriteString(UStringView key, UStringView value) {
    if (!storing_ || !wcur_) return;
    wcur_->values.push_back(WValue{UString(key), kText, UString(value)});
}

void CNdObjArBin::WriteInt(UStringView key, int value) {
    if (!storing_ || !wcur_) return;
    WValue v{UString(key), kInt, {}};
    v.i = value;
    wcur_->values.push_back(std::move(v));
}

void CNdObjArBin::WriteFloat(UStringView key, double value) {
    if (!storing_ || !wcur_) return;
    WValue v{UString(key), kReal, {}};
    v.d = value;
    wcur_->values.push_back(std::move(v));
}

}  // namespace nd
