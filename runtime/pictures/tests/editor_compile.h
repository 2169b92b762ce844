// A picture holding one element of the editor's model, written by the editor's compile and
// read back by the runtime's picture list.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "nd/CNdControl.h"
#include "nd/CNdPicDoc.h"
#include "nd/CompiledPicture.h"
#include "nd/rtpictures/PicManager.h"
#include "nd/test/tempdir.h"

namespace nd::rt::test {

inline std::unique_ptr<CNdPicDoc> RoundTrip(::CNdControl* element) {
    nd::test::TempDir dir("rtpic");
    ::CNdPicDoc doc;
    doc.SetInfo(u"P", u"", {0, 0, 300, 200});
    doc.GetPicture().AddObject(element);
    EXPECT_TRUE(SaveDocRunFile(doc, nd::FromUtf8(dir.File("P.frm"))));
    CPicManager mgr;
    mgr.Load(dir.Path() + "/");
    mgr.SetList({u"P"});
    auto out = std::make_unique<CNdPicDoc>();
    EXPECT_TRUE(mgr.LoadPictureFile(*out, 1));
    return out;
}

}  // namespace nd::rt::test
