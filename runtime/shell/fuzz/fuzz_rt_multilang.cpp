// MultiLang.Dat: any bytes select or refuse each language, and every text number gives a
// text from inside the block.
#include <cstdint>
#include <cstdlib>

#include "fuzz_rt_files.h"
#include "nd/runtime/LanguageMgr.h"

extern "C" int nd_fuzz_rt_multilang(const uint8_t* data, size_t size) {
    rtfuzz::WriteScratch("MultiLang.Dat", data, size);
    nd::rt::CLanguageMgr mgr;
    mgr.SetProjectDir(rtfuzz::ScratchDir());
    for (int lang = 0; lang < nd::rt::kLangCount; ++lang) {
        const int r = mgr.SelectLanguage(lang);
        if (r != 0 && r != nd::rt::kResFileFormat && r != nd::rt::kResNoMemory) std::abort();
        for (uint32_t n = 0; n < 40; ++n) (void)mgr.GetText(n);
        (void)mgr.GetText(0xFFFFFFFF);
    }
    return 0;
}
