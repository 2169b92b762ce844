// Any bytes read as a stream of tagged objects: a clean exception or objects, never a crash.
#include <cstdint>
#include <memory>
#include <span>

#include "nd/mfc_archive.h"

namespace {
// A node reads a short string and a signed count, then that many nested nodes. A negative count
// ends the node with no children. The count is bounded at two bytes per child before any child is
// read.
class CFuzzNode : public CObject {
    ND_DECLARE_DYNCREATE(CFuzzNode)
public:
    std::vector<std::unique_ptr<CObject>> kids;
    nd::UString text;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) return;
        text = ar.ReadShortString();
        int16_t n;
        ar >> n;
        if (n < 0) return;
        ar.RequireRemaining(uint64_t(n), 2);
        // Nested reads recurse through ReadObject. The kids vector owns each child read, including
        // when a later read throws.
        for (int i = 0; i < n; ++i) kids.emplace_back(ar.ReadObject(RUNTIME_CLASS(CFuzzNode)));
    }
};
ND_IMPLEMENT_DYNCREATE(CFuzzNode, CObject, 100)
}  // namespace

extern "C" int nd_fuzz_mfc_archive(const uint8_t* data, size_t size) {
    // Called for every input. A repeat registration by the same address changes nothing.
    RegisterClassRecord(RUNTIME_CLASS(CFuzzNode));
    CArchive ar(std::span<const uint8_t>(data, size));
    // Reads objects until the bytes are used up, deleting each at once. The first exception ends
    // the input.
    try {
        while (ar.Remaining() > 0) std::unique_ptr<CObject>(ar.ReadObject(nullptr));
    } catch (const CArchiveException&) {
    }
    return 0;
}
