// Writes IDATA/FUNCDEF.xml from the built-in function table:
//   nd_funcdef_gen <path of FUNCDEF.xml>
#include <cstdio>
#include <string>

#include "nd/files.h"
#include "nd/script/funcdef_xml.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <FUNCDEF.xml>\n", argv[0]);
        return 2;
    }
    const std::string bytes = nd::script::FuncDefXmlBytes();
    std::string err;
    if (!nd::WriteWholeFile(argv[1], bytes.data(), bytes.size(), &err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    return 0;
}
