#include "nd/CNdObjArBin.h"

#include <cstring>
#include <unordered_map>

#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/numtext.h"

#include "FirstOfName.h"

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

// Built on the first look-up in a node with many children.
struct CNdObjArBin::ChildIndex {
    FirstOfName byName;
};

namespace {

// The units before the first NUL unit in [p, end), or SIZE_MAX when there is none;
// four units a time.
size_t UnitsToNul(const uint8_t* p, const uint8_t* end) {
    size_t n = 0;
    for (; p + 2 * n + 8 <= end; n += 4) {
        uint64_t w;
        std::memcpy(&w, p + 2 * n, 8);
        // The lowest flagged unit is the first NUL (flags above it may be false).
        const uint64_t zero = (w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull;
        if (zero != 0) return n + size_t(__builtin_ctzll(zero)) / 16;
    }
    for (; p + 2 * n + 2 <= end; ++n)
        if (LoadU16(p + 2 * n) == 0) return n;
    return SIZE_MAX;
}

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The NUL-terminated key at p (checked at load to end before end) equals key. The
// terminator is looked at first: it turns away most keys of another length at once.
bool KeyEquals(const uint8_t* p, const uint8_t* end, UStringView key) {
    const size_t bytes = 2 * key.size();
    if (size_t(end - p) < bytes + 2 || LoadU16(p + bytes) != 0) return false;
    const auto* k = reinterpret_cast<const uint8_t*>(key.data());
    if (bytes >= 8) {
        // Words of eight bytes, the last one overlapping the one before.
        for (size_t i = 0; i + 8 < bytes; i += 8)
            if (Load64(p + i) != Load64(k + i)) return false;
        return Load64(p + bytes - 8) == Load64(k + bytes - 8);
    }
    if (bytes >= 4) return LoadU32(p) == LoadU32(k) && LoadU32(p + bytes - 4) == LoadU32(k + bytes - 4);
    return bytes == 0 || LoadU16(p) == LoadU16(k);
}

// Two NUL-terminated texts (both checked to end inside their block) are equal.
bool SameText(const uint8_t* a, const uint8_t* b) {
    for (;; a += 2, b += 2) {
        const uint16_t u = LoadU16(a);
        if (u != LoadU16(b)) return false;
        if (u == 0) return true;
    }
}

std::string_view Bytes(const uint8_t* p, size_t units) { return {reinterpret_cast<const char*>(p), 2 * units}; }
std::string_view Bytes(UStringView s) { return Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

UString TextAt(const uint8_t* p, const uint8_t* end) {
    const size_t n = UnitsToNul(p, end);
    UString s(n, u'\0');
    std::memcpy(s.data(), p, 2 * n);
    return s;
}

}  // namespace

CNdObjArBin::CNdObjArBin() = default;
CNdObjArBin::~CNdObjArBin() = default;

void CNdObjArBin::Reset() {
    wnodes_.clear();
    wcur_ = nullptr;
    given_.clear();
    read_.clear();
    file_ = nullptr;
    nameHash_.clear();
    childIndex_.clear();
    lastIndexId_ = 0;
    lastIndex_ = nullptr;
    curId_ = 0;
    cur_ = {};
    entered_.clear();
    nextChild_ = 0;
    phantom_ = 0;
    lastFound_ = -1;
    sameKeysAdjacent_ = false;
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
    std::string err;
    if (!ReadWholeFile(PathFromU(path), read_, &err)) {
        error_ = err;
        ReportFileError(path);
        return false;
    }
    if (!Load(read_.data(), read_.size())) {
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
    given_ = std::move(file);
    return Load(given_.data(), given_.size());
}

// Checks every bound of a loaded file before a single value is read: the header,
// the offset table, each block's length and counts, ids and the parent links (which
// must form a tree rooted at node 1), every entry's offsets and every terminator.
bool CNdObjArBin::Load(const uint8_t* f, size_t size) {
    auto fail = [&](const char* why) {
        error_ = why;
        Reset();
        return false;
    };
    if (size <= kHeader) return fail("file too short");
    if (LoadU32(f) != kMagic) return fail("not a binary archive");
    if (LoadU32(f + 4) != size) return fail("length field differs from the file size");
    const uint64_t payload = size - kHeader;
    if (payload < 4) return fail("no node table");
    const uint64_t n = LoadU32(f + kHeader);
    if (n == 0 || 4 * (n + 1) > payload) return fail("node count out of range");

    std::vector<uint32_t> parents(static_cast<size_t>(n));
    // Who lists each node as a child, so that the parent check below needs no second
    // pass over the blocks.
    std::vector<uint32_t> listedBy(static_cast<size_t>(n), 0);
    bool misListed = false;
    std::vector<uint32_t> nameHash(static_cast<size_t>(n));
    bool sameKeysAdjacent = false;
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
        // Hashed while the block is at hand, for the child indexes built later.
        nameHash[size_t(k - 1)] = FirstOfName::Hash(Bytes(b + nameAt, size_t(l)));
        for (uint64_t i = 0; i < c; ++i) {
            const uint32_t child = LoadU32(b + kBlockHeader + 4 * i);
            if (child < 2 || child > n) return fail("child id out of range");
            // Two nodes listing one child: one of them is not its parent.
            uint32_t& by = listedBy[child - 1];
            if (by != 0 && by != k) misListed = true;
            by = uint32_t(k);
        }
        parents[size_t(k - 1)] = parent;
        // A text inside the block, NUL-terminated: a text at `at` ends inside the block
        // exactly when a NUL unit at the same alignment lies at or after it, so one scan
        // back from the block's end per alignment replaces a scan of every text.
        int64_t lastNul[2] = {-2, -2};  // -2 not looked for yet, -1 none
        auto textAt = [&](uint64_t at) {
            if (at >= blen) return false;
            int64_t& last = lastNul[at & 1];
            if (last == -2) {
                last = -1;
                for (int64_t p = int64_t(blen - 2) - int64_t((blen - at) & 1); p >= 0; p -= 2)
                    if (LoadU16(b + p) == 0) {
                        last = p;
                        break;
                    }
            }
            return last >= int64_t(at);
        };
        for (uint64_t i = 0; i < v; ++i) {
            const uint8_t* e = b + kBlockHeader + 4 * c + 12 * i;
            const uint32_t keyRel = LoadU32(e);
            const uint32_t valRel = LoadU32(e + 4);
            if (!textAt(keyRel)) return fail("value key out of range or not terminated");
            if (i > 0 && !sameKeysAdjacent) sameKeysAdjacent = SameText(b + LoadU32(e - 12), b + keyRel);
            switch (int32_t(LoadU32(e + 8))) {
            case kText:
                if (!textAt(valRel)) return fail("text value out of range or not terminated");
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
        }
    }
    // Each listed child must name the listing node as its parent, and following the
    // parents from any node must reach the root: no cycles.
    if (misListed) return fail("child does not name its parent");
    for (size_t c = 0; c < n; ++c)
        if (listedBy[c] != 0 && parents[c] != listedBy[c]) return fail("child does not name its parent");
    std::vector<uint8_t> state(size_t(n), 0);  // 0 unknown, 1 on the current walk, 2 reaches the root
    state[0] = 2;
    std::vector<uint32_t> walk;
    for (uint32_t k = 1; k < n; ++k) {
        // A parent made before its child, as every writer makes them, was reached already.
        if (parents[k] - 1 < k) {
            state[k] = 2;
            continue;
        }
        walk.clear();
        uint32_t cur = k;
        while (state[cur] == 0) {
            state[cur] = 1;
            walk.push_back(cur);
            cur = parents[cur] - 1;
        }
        if (state[cur] == 1) return fail("parent links form a cycle");
        for (uint32_t w : walk) state[w] = 2;
    }
    file_ = f;
    nameHash_ = std::move(nameHash);
    sameKeysAdjacent_ = sameKeysAdjacent;
    SetCurrent(1);
    open_ = true;
    return true;
}

CNdObjArBin::Block CNdObjArBin::BlockOf(uint32_t id) const {
    const uint8_t* f = file_;
    Block b;
    b.at = f + kHeader + LoadU32(f + kHeader + 4 * size_t(id));
    b.end = b.at + LoadU32(b.at);
    b.parent = LoadU32(b.at + 4);
    b.childCount = LoadU32(b.at + 12);
    b.valueCount = LoadU32(b.at + 16);
    b.nameLen = LoadU32(b.at + 20);
    return b;
}

void CNdObjArBin::SetCurrent(uint32_t id) {
    curId_ = id;
    cur_ = BlockOf(id);
    lastFound_ = -1;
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
    const uint32_t pos = FindChild(name);
    if (pos == kNone) {
        ++phantom_;
        return false;
    }
    entered_.push_back(pos);
    SetCurrent(LoadU32(cur_.Children() + 4 * size_t(pos)));
    nextChild_ = 0;
    return true;
}

std::string_view CNdObjArBin::ChildName(uint32_t pos) const {
    const Block c = BlockOf(LoadU32(cur_.Children() + 4 * size_t(pos)));
    return Bytes(c.Name(), c.nameLen);
}

uint32_t CNdObjArBin::FindChild(UStringView name) {
    const std::string_view bytes = Bytes(name);
    if (cur_.childCount <= kIndexedChildren) {
        for (uint32_t i = 0; i < cur_.childCount; ++i)
            if (ChildName(i) == bytes) return i;
        return kNone;
    }
    auto nameOf = [this](uint32_t pos) { return ChildName(pos); };
    if (lastIndexId_ != curId_ || !lastIndex_) {
        auto& made = childIndex_[curId_];
        if (!made) {
            made = std::make_unique<ChildIndex>();
            const uint8_t* ids = cur_.Children();
            made->byName.Build(cur_.childCount, nameOf,
                               [&](uint32_t pos) { return nameHash_[LoadU32(ids + 4 * size_t(pos)) - 1]; });
        }
        lastIndexId_ = curId_;
        lastIndex_ = made.get();
    }
    ChildIndex* index = lastIndex_;
    if (nextChild_ < cur_.childCount && ChildName(nextChild_) == bytes && !index->byName.Shadowed(nextChild_))
        return nextChild_;
    return index->byName.Find(bytes, nameOf);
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
    if (!open_ || cur_.parent == 0) return false;
    SetCurrent(cur_.parent);
    nextChild_ = entered_.back() + 1;
    entered_.pop_back();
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
    return FindChild(name) != kNone;
}

// Values are nearly always read in the order written: try the entry found last and the
// one after it first, then scan.
int CNdObjArBin::FindKey(UStringView key) {
    if (!open_ || storing_ || phantom_ > 0) return -1;
    const uint8_t* entries = cur_.Entries();
    const uint32_t count = cur_.valueCount;
    auto matches = [&](uint32_t i) { return KeyEquals(cur_.at + LoadU32(entries + 12 * size_t(i)), cur_.end, key); };
    // The same key again (a presence test before the read), then the next one. Without
    // two equal keys side by side at most one of the two matches, so the usual case,
    // the next one, can be tried first.
    const bool again = lastFound_ >= 0 && uint32_t(lastFound_) < count;
    const int probe = lastFound_ + 1;
    const bool next = probe > 0 && uint32_t(probe) < count;
    if (!sameKeysAdjacent_ && next && matches(uint32_t(probe))) return lastFound_ = probe;
    if (again && matches(uint32_t(lastFound_))) return lastFound_;
    if (sameKeysAdjacent_ && next && matches(uint32_t(probe))) return lastFound_ = probe;
    for (uint32_t i = 0; i < count; ++i)
        if (matches(i)) return lastFound_ = int(i);
    return lastFound_ = -1;
}

UString CNdObjArBin::ReadString(UStringView key, UStringView def) {
    const int i = FindKey(key);
    if (i < 0) return UString(def);
    const uint8_t* e = cur_.Entries() + 12 * size_t(i);
    if (int32_t(LoadU32(e + 8)) != kText) return UString(def);
    return TextAt(cur_.at + LoadU32(e + 4), cur_.end);
}

int CNdObjArBin::ReadInt(UStringView key, int def) {
    const int i = FindKey(key);
    if (i < 0) return def;
    const uint8_t* e = cur_.Entries() + 12 * size_t(i);
    const uint8_t* p = cur_.at + LoadU32(e + 4);
    switch (int32_t(LoadU32(e + 8))) {
    case kInt: return int32_t(LoadU32(p));
    case kText: return TextToInt(TextAt(p, cur_.end)).value_or(def);
    default: return def;
    }
}

double CNdObjArBin::ReadFloat(UStringView key, double def) {
    const int i = FindKey(key);
    if (i < 0) return def;
    const uint8_t* e = cur_.Entries() + 12 * size_t(i);
    const uint8_t* p = cur_.at + LoadU32(e + 4);
    switch (int32_t(LoadU32(e + 8))) {
    case kReal: {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    case kInt: return double(int32_t(LoadU32(p)));
    case kText: return TextToFloat(TextAt(p, cur_.end)).value_or(def);
    default: return def;
    }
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
