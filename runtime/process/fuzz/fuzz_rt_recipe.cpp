// A recipe table (.RCP) as the runtime opens it: any bytes give a table or a refusal,
// and loading an item never reads past the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nd/process/RealDB.h"
#include "nd/process/Recipe.h"

extern "C" int nd_fuzz_rt_recipe(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/nd_fuzz_recipe_XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (!d) std::abort();
        return std::string(d) + "/";
    }();
    FILE* f = std::fopen((dir + "t.rcp").c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    static nd::rt::CRealDB db;
    nd::rt::CRecipe recipes(db, dir);
    nd::UString name;
    recipes.OpenTable(u"t");
    recipes.NextItemName(u"t", name);
    recipes.LoadItem(u"t", name);
    return 0;
}
