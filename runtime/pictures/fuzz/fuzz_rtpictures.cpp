// The runtime's readers of hostile bytes: a compiled picture's stream, BmpIndex.dat
// (the byte after the selector picks which) and IMPLib.dat's payload.
#include <cstdint>
#include <cstring>
#include <new>

#include "nd/rtpictures/BitmapMgr.h"
#include "nd/rtpictures/PicManager.h"
#include "nd/test/tempdir.h"

namespace rt = nd::rt;

extern "C" int nd_fuzz_rtpictures(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks one of three readers modulo 3, so every byte value maps to one; the
    // remaining bytes are the input.
    const uint8_t which = data[0] % 3;
    std::span<const uint8_t> rest(data + 1, size - 1);
    // Archive exceptions are the expected rejection of bad input; any other exception escapes to
    // the fuzzer.
    try {
        if (which == 0) {
            rt::CNdPicDoc doc;
            rt::CPicManager::ReadDocStream(rest, doc, nullptr);
            rt::PicTables t;
            rt::CPicManager mgr;
            // The parsed document is also built into tables, so the builder sees whatever the
            // reader accepted.
            mgr.BuildPicture(t, doc);
        } else if (which == 1) {
            nd::test::TempDir dir("fzbmp");
            dir.Write("BmpIndex.dat", std::string(rest.begin(), rest.end()));
            // The library is written as 64 zero bytes so the index has a file to open; only the
            // index varies.
            dir.Write("BmpLib.dat", std::string(64, '\0'));
            rt::CBitmapMgr mgr;
            mgr.Load(dir.Path() + "/");
            // At most the first four entries are decoded, bounding the work per input.
            for (size_t i = 0; i < mgr.Count() && i < 4; ++i) mgr.GetBitmap(int32_t(i));
        } else {
            rt::RtReadContext ctx;
            rt::ScopedReadContext scope(ctx);
            CArchive ar(rest);
            ar.SetClassTable(rt::RtClassTable());
            int32_t skipped;
            // A leading 32-bit value is read and discarded before the unions.
            ar >> skipped;
            // At most four unions, stopping early once the stream is used up.
            for (int i = 0; i < 4 && ar.Remaining() > 0; ++i) {
                rt::CNdUnion u;
                u.Serialize(ar);
            }
        }
    } catch (const CArchiveException&) {
    }
    return 0;
}
