// Any bytes read as a picture file, in either encoding: refused, or loaded into a
// document (with warnings for what cannot be recreated), never out of bounds.
#include <cstdint>
#include <vector>

#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/CNdPicDoc.h"
#include "nd/GraphicClasses.h"
#include "nd/report.h"

extern "C" int nd_fuzz_picdoc(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterGraphicClasses();
        nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
        return true;
    }();
    (void)ready;
    std::unique_ptr<nd::CNdObjAr> ar;
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xCC && data[2] == 0xFF && data[3] == 0xF0) {
        auto bin = std::make_unique<nd::CNdObjArBin>();
        if (!bin->OpenBuffer(std::vector<uint8_t>(data, data + size))) return 0;
        ar = std::move(bin);
    } else {
        auto xml = std::make_unique<nd::CNdObjArXML>();
        if (!xml->OpenBuffer(data, size)) return 0;
        ar = std::move(xml);
    }
    CNdPicDoc doc;
    try {
        ar->EnterNode(u"Pic");
        doc.LoadStore(*ar);
        ar->LeaveNode();
    } catch (const nd::ArchiveError&) {
        // A node without a class name fails the whole load, as it should.
    }
    return 0;
}
