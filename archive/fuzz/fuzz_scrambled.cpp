// Any bytes given to the container reader: a state, never a read out of bounds.
#include <cstdint>
#include <vector>

#include "nd/ScrambledDataFile.h"

extern "C" int nd_fuzz_scrambled(const uint8_t* data, size_t size) {
    nd::EncFileLoad in(std::vector<uint8_t>(data, data + size));
    if (in.GetState() == nd::EncFileLoad::Ok) {
        CArchive* ar = in.AttachMemFile();
        try {
            while (ar->Remaining() > 0) ar->ReadShortString();
        } catch (const CArchiveException&) {
        }
    }
    return 0;
}
