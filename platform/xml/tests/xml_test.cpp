/*
 * Checks the XML document wrapper end to end. A tree built in memory is saved as UTF-16 with a
 * byte-order mark and a declaration, then read back with every attribute value intact. Malformed
 * input and duplicate attributes are refused with a message, and internal entities are not
 * expanded. Errors from files carry the file's name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "nd/xml.h"
#include "nd/test/tempdir.h"

using namespace nd;
using nd::xml::Document;

TEST(Xml, SavesUtf16WithDeclarationAndReadsBack) {
    Document d;
    auto root = d.Reset(u"XML_OBJ_STORE");
    auto pen = root.AppendChild(u"Pen");
    pen.SetAttr(u"Width", u"1");
    pen.SetAttr(u"Text", u"第一行\r\n第二行\tend \"q\" <&>");
    pen.SetAttr(u"Width", u"2");  // a second write replaces the first
    const std::string bytes = d.SaveToString();
    ASSERT_GE(bytes.size(), 2u);
    // The bytes 0xFF then 0xFE are the little-endian UTF-16 byte-order mark; everything after them
    // is read as char16_t units.
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[1]), 0xFE);
    // Two bytes per code unit after the two-byte mark; an odd trailing byte is dropped by the
    // division.
    const UString text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(StartsWith(text, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    // CR and LF inside an attribute must be written as character references, or a reader would
    // normalise them to spaces and the round trip below would fail.
    EXPECT_NE(text.find(u"&#13;&#10;"), UString::npos);
    // Either spelling of the tab reference is accepted, since the padding of the number is not
    // fixed.
    EXPECT_TRUE(text.find(u"&#9;") != UString::npos || text.find(u"&#09;") != UString::npos);

    Document r;
    ASSERT_TRUE(r.LoadBuffer(bytes.data(), bytes.size()));
    auto p = r.Root().FirstChild(u"Pen");
    ASSERT_TRUE(p);
    EXPECT_EQ(p.Attr(u"Width"), UString(u"2"));
    EXPECT_EQ(p.Attr(u"Text"), UString(u"第一行\r\n第二行\tend \"q\" <&>"));
    // An absent attribute is nullopt, not an empty string.
    EXPECT_EQ(p.Attr(u"Missing"), std::nullopt);
    EXPECT_FALSE(p.FirstChild(u"None"));
    EXPECT_EQ(p.Parent(), r.Root());
}

TEST(Xml, RefusesBrokenInputAndExpandsNoEntities) {
    const char* bad[] = {"", "<a>", "<a></b>", "<a x='1' x='2'/>", "no xml", "<a/><b/>",
                         // An attribute twice among others of the same first letter, and in a child.
                         "<a m='1' n='2' mm='3' m='4'/>", "<a><b c='1' d='2' cd='3' c='4'/></a>",
                         "<a a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' b1='' b2='' b3='' b4='' "
                         "b5='' b6='' b7='' b8='' a5=''/>"};
    // Each case must fail and leave a message: empty input, an unclosed or mismatched element, a
    // repeated attribute, plain text, and two top-level elements.
    for (const char* b : bad) {
        Document d;
        std::string err;
        EXPECT_FALSE(d.LoadBuffer(b, std::strlen(b), &err)) << b;
        EXPECT_FALSE(err.empty());
    }
    // Names sharing a prefix with another name, and the same attribute on two sibling elements,
    // are not duplicates.
    for (const char* good : {"<a m='1' mm='2' n='3' mn='4'/>", "<a><b c='1' cd='2'/><b c='1'/></a>"}) {
        Document d;
        EXPECT_TRUE(d.LoadBuffer(good, std::strlen(good))) << good;
    }
    // An internal entity is neither declared nor expanded.
    const std::string bomb = "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;\">]><a v=\"&y;\"/>";
    Document d;
    // The loader may refuse the DOCTYPE or accept it; only when it loads is the value checked for
    // expanded text.
    if (d.LoadBuffer(bomb.data(), bomb.size())) {
        EXPECT_EQ(d.Root().Attr(u"v").value_or(u"").find(u"xxxxxxxx"), UString::npos);
    }
}

TEST(Xml, FileErrorsNameTheFile) {
    Document d;
    std::string err;
    // The error names the file both when it cannot be opened and when its contents fail to parse.
    EXPECT_FALSE(d.Load("/nonexistent/dir/a.xml", &err));
    EXPECT_NE(err.find("a.xml"), std::string::npos);
    const nd::test::TempDir dir("nd_xml");
    const std::string bad = dir.Write("bad.xml", "<a><b></a>");
    EXPECT_FALSE(d.Load(bad, &err));
    EXPECT_NE(err.find(bad), std::string::npos);
}
