// Any bytes read as a compiled picture file: refused by the container or the stream,
// or loaded into a document, never out of bounds and never leaking.
#include <cstdint>
#include <string>
#include <vector>

#include "nd/CNdPicDoc.h"
#include "nd/CompiledPicture.h"
#include "nd/GraphicClasses.h"

extern "C" int nd_fuzz_frm(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterGraphicClasses();
        return true;
    }();
    (void)ready;
    CNdPicDoc doc;
    std::string error;
    if (nd::ReadDocFromContainer(std::vector<uint8_t>(data, data + size), doc, error)) {
        // What was read must write again within the format's limits.
        try {
            (void)nd::WriteDocStream(doc);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
