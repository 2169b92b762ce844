// Hostile compiled records and project nodes of the point-list, text, button and composite
// elements: each is refused by the archive or read within what the input holds, never past
// it, and never sized by a count alone (run under the sanitizers).
#include <gtest/gtest.h>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdParamItem.h"
#include "nd/CNdPoly.h"
#include "nd/CNdUnion.h"

namespace {

using ndtest::Enc;
using ndtest::Expect;

// Every hostile record begins with a default control part with brush style 0, so only the body
// differs from case to case.
void Control(Expect& e) { e.DefaultControl(0); }

// refused means the read must throw CArchiveException. children is the count that a successful
// read must hold: children for groups; children, rectangles and variables summed for library
// elements; points for polylines.
struct Hostile {
    const char* what;
    const char* cls;
    std::function<void(Expect&)> body;
    bool refused;
    int children;  // what a read that succeeds holds (points for polylines)
};

const Hostile kCompiled[] = {
    {"group with a negative child count", "CNdUnion", [](Expect& e) { e.I16(-5); }, false, 0},
    {"group promising more children than the stream holds", "CNdUnion", [](Expect& e) { e.I16(30000); }, true, 0},
    {"group whose child is a link", "CNdUnion", [](Expect& e) {
         // One child is promised, and a CAniHide link record stands where an element is expected,
         // so the read must refuse.
         e.I16(1);
         e.NewClass("CAniHide");
         e.Expr(u"x");
         e.U8(1);
     }, true, 0},
    {"polyline promising 65535 points", "CNdPoly", [](Expect& e) {
         // 65535 points are promised but only one pair follows, so the read must throw instead of
         // filling a list of that size.
         e.U32(1);
         e.U16(65535);
         e.I16(1), e.I16(2);
     }, true, 0},
    {"polyline cut inside its last point", "CNdPoly", [](Expect& e) {
         // Two points are promised but only three int16 values follow, so the stream ends inside
         // the second point.
         e.U32(0);
         e.U16(2);
         e.I16(1), e.I16(2), e.I16(3);
     }, true, 0},
    {"library element with negative counts", "CNdLibItem", [](Expect& e) { e.I16(-1), e.I16(-1), e.I16(-1); }, false, 0},
    {"library element whose variable name claims a huge length", "CNdParamItem", [](Expect& e) {
         // Child, rectangle and variable counts of 0, 0 and 1, then type 1. The name uses the MFC
         // long-length escapes, 0xFF and then 0xFFFF, which lead to a 32-bit length of 0x7FFFFFFF
         // that the stream cannot back.
         e.I16(0), e.I16(0), e.I16(1), e.I16(1);
         e.U8(0xFF), e.U16(0xFFFE), e.U8(0xFF), e.U16(0xFFFF), e.U32(0x7FFFFFFF);
     }, true, 0},
    {"library element whose saved rectangle is a link", "CNdLibItem", [](Expect& e) {
         // No children and one rectangle promised, but a link record stands where the rectangle
         // should be.
         e.I16(0), e.I16(1);
         e.NewClass("CAniHide");
         e.Expr(u"x");
         e.U8(1);
     }, true, 0},
    {"text cut inside its font", "CNdText", [](Expect& e) { e.U8(0), e.I16(14); }, true, 0},
    {"button cut after its font", "CNdButton", [](Expect& e) {
         // A complete font followed by only the first of the button's twelve int32 fields.
         e.U8(0), e.I16(14), e.I16(0), e.I16(400), e.U8(1), e.ShortText(u"A"), e.U32(0);
         e.I32(1);
     }, true, 0},
};

class ElementHostile : public ::testing::TestWithParam<Hostile> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_P(ElementHostile, CompiledRecordRefusedOrReadWithinTheInput) {
    const Hostile& h = GetParam();
    Expect e;
    e.NewClass(h.cls);
    Control(e);
    h.body(e);
    // The archive reads only the bytes built above, so any read past the body reaches the end of
    // the input.
    CArchive ar(e.data());
    std::unique_ptr<CNdControl> obj;
    try {
        obj.reset(ar.ReadObjectOf<CNdControl>());
    } catch (const CArchiveException&) {
        EXPECT_TRUE(h.refused) << h.what;
        return;
    }
    // A successful read where refusal was expected fails here, before the held count is examined.
    ASSERT_FALSE(h.refused) << h.what;
    ASSERT_NE(obj, nullptr) << h.what;
    int held = 0;
    if (auto* u = dynamic_cast<CNdUnion*>(obj.get())) held = u->GetChildCount();
    // For library elements, children, rectangles and variables are summed; the negative-count case
    // must leave all three empty.
    if (auto* l = dynamic_cast<CNdLibItem*>(obj.get())) held = l->GetChildCount() + int(l->Geometry.size() + l->Vars.size());
    if (auto* p = dynamic_cast<CNdPoly*>(obj.get())) held = p->GetPointCount();
    EXPECT_EQ(held, h.children) << h.what;
}

INSTANTIATE_TEST_SUITE_P(Records, ElementHostile, ::testing::ValuesIn(kCompiled),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// held is the number of items the loaded node must keep, and warnings is the number of reports its
// load must raise.
struct HostileNode {
    const char* what;
    const char16_t* cls;
    std::function<void(nd::CNdObjAr&)> body;
    int held;
    size_t warnings;
};

const HostileNode kNodes[] = {
    {"group counting more children than it holds", u"CNdUnion", [](nd::CNdObjAr& a) { a.WriteInt(u"Count", 1 << 30); }, 0, 1},
    {"group with a negative count", u"CNdUnion", [](nd::CNdObjAr& a) { a.WriteInt(u"Count", -3); }, 0, 1},
    {"library element: rectangles and variables counted, none stored", u"CNdLibItem", [](nd::CNdObjAr& a) {
         // The one child node is a bare CNdControl, while the rectangle and variable counts
         // promise 32000 entries each with none stored. One item is expected to survive, with one
         // warning per inflated count.
         a.WriteInt(u"OBJCount", 1);
         a.EnterNode(u"OBJ0");
         a.WriteClassName(u"CNdControl");
         a.LeaveNode();
         a.WriteInt(u"RECTCount", 32000);
         a.WriteInt(u"VarCount", 32000);
     }, 1, 2},
    {"library element: a negative variable count", u"CNdLibItem", [](nd::CNdObjAr& a) {
         a.WriteInt(u"OBJCount", 1);
         a.EnterNode(u"OBJ0");
         a.WriteClassName(u"CNdControl");
         a.LeaveNode();
         a.WriteInt(u"VarCount", -1);
     }, 1, 1},
    {"parametrised values counted but absent", u"CNdParamUnion", [](nd::CNdObjAr& a) {
         // The Data node claims 1 << 30 values but stores only P0, so one value is kept and one
         // warning is raised.
         a.EnterNode(u"Data");
         a.WriteString(u"Fun", u"Gone");
         a.WriteInt(u"Count", 1 << 30);
         a.WriteString(u"P0", u"x");
         a.LeaveNode();
     }, 1, 1},
};

class ElementHostileNode : public ::testing::TestWithParam<std::tuple<HostileNode, Enc>> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_P(ElementHostileNode, ProjectNodeReadAsFound) {
    const auto& [h, enc] = GetParam();
    // The node is written and read in the same encoding; the suite runs each case once in binary
    // and once in XML.
    auto r = ndtest::OpenArchive(enc, ndtest::WriteArchive(enc, [&](nd::CNdObjAr& a) {
                                     a.EnterNode(u"O");
                                     a.WriteClassName(h.cls);
                                     h.body(a);
                                     a.LeaveNode();
                                 }));
    // The capture is set up before loading, so warnings raised by LoadGraphicObject are counted.
    ndtest::CaptureReports reports;
    std::unique_ptr<CNdLoadStoreAble> obj(nd::LoadGraphicObject(*r, u"O", RUNTIME_CLASS(CNdControl)));
    ASSERT_NE(obj, nullptr) << h.what;
    int held = 0;
    if (auto* u = dynamic_cast<CNdUnion*>(obj.get())) held = u->GetChildCount();
    if (auto* l = dynamic_cast<CNdLibItem*>(obj.get())) held = l->GetChildCount() + int(l->Geometry.size() + l->Vars.size());
    if (auto* p = dynamic_cast<CNdParamUnion*>(obj.get())) held = int(p->Param.Data.Values.size());
    EXPECT_EQ(held, h.held) << h.what;
    EXPECT_EQ(reports.warnings.size(), h.warnings) << h.what;
    // What was read stores again and reads back the same.
    const std::string dump = ndtest::Dump(*obj);
    // The dump is reread as XML whatever the first encoding was, so the counts corrected on the
    // first load must hold through a second round trip.
    auto again = ndtest::OpenArchive(Enc::Xml, dump);
    std::unique_ptr<CNdLoadStoreAble> back(nd::LoadGraphicObject(*again, u"O", RUNTIME_CLASS(CNdControl)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ndtest::Dump(*back), dump) << h.what;
}

INSTANTIATE_TEST_SUITE_P(Nodes, ElementHostileNode,
                         ::testing::Combine(::testing::ValuesIn(kNodes), ::testing::Values(Enc::Bin, Enc::Xml)),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
