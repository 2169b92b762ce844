// A compiled dictionary for the benchmarks of this folder, written by the editor's writer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nd/DictVar.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/test/tempdir.h"

namespace nd::rt::bench {

// A dictionary of the 17 system variables and `count` integers (range 0..1e6), compiled by
// the editor's writer, in a folder of its own.
struct Dictionary {
    nd::test::TempDir dir{"procbench"};
    Dictionary(int count, uint16_t keep) {
        static const nd::VarKind kSys[17] = {
            nd::VarKind::Int, nd::VarKind::Int, nd::VarKind::Int, nd::VarKind::Int, nd::VarKind::Int,
            nd::VarKind::Int, nd::VarKind::Str, nd::VarKind::Str, nd::VarKind::Str, nd::VarKind::Str,
            nd::VarKind::Disc, nd::VarKind::Disc, nd::VarKind::Disc, nd::VarKind::Disc, nd::VarKind::Disc,
            nd::VarKind::Int, nd::VarKind::Int};
        std::vector<std::unique_ptr<nd::DictVar>> vars;
        for (int i = 0; i < 17 + count; ++i) {
            auto v = std::make_unique<nd::DictVar>();
            v->Type = i < 17 ? kSys[i] : nd::VarKind::Int;
            v->Name = u"V" + nd::IntToText(i);
            if (i >= 17) v->Max = 1000000, v->SaveVP = keep;
            vars.push_back(std::move(v));
        }
        nd::WriteWholeFile(dir.File("VarDB.dat"), nd::BuildVarDbFile(vars));
    }
    std::string Path() const { return dir.Path() + "/"; }
};

}  // namespace nd::rt::bench
