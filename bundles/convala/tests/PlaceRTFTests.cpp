// RTF files placed into the text being edited, or dropped on its frame: they
// are read by the bundle's RTF reader, whatever the file's name says when its
// first bytes say RTF.

#include "ImportTestSupport.h"

#include "appkit/DraggingDestination.h"
#include "bundles/convala/markup/Convala.h"
#include "core/Alert.h"
#include "core/Pasteboard.h"
#include "view/PageDropTarget.h"
#include "view/PageView.h"
#include "view/PageClipboardCommands.h"

namespace convala_test {
namespace {

class PlaceRTFTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        Convala::installHooks();
        Convala::registerFormats(delegate_->formatRegistry());
        alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts_);
        // The view gets the canvas's size and the document, then joins the document's display;
        // TearDown detaches it before freeing it, so the display is never left holding a freed
        // view.
        view_ = std::make_unique<PageView>(kit::makeRect(0, 0, 612, 792));
        view_->setFrameSize(document_->canvas().canvasSize());
        view_->setDocument(document_.get());
        document_->display().addView(view_.get());
    }
    void TearDown() override
    {
        document_->display().detachView(view_.get());
        view_.reset();
        // The alert handler is cleared so that later tests don't report into this fixture's
        // handler.
        kit::setAlertHandler(nullptr);
        ImportTest::TearDown();
    }
    // Writes the bytes as given, in binary, under the fixture's folder, replacing any file of that
    // name, and returns its path.
    std::string file(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    std::unique_ptr<PageView> view_;
};

TEST_F(PlaceRTFTest, AnRTFFilePlacedOrDroppedIntoTheEditedTextIsReadAsRTF)
{
    struct Case {
        const char* name;
        bool drop;
    };
    // By its extension, and by its first bytes under a name that says nothing.
    for (const Case& c : {Case{"letter.rtf", false}, Case{"letter.dat", false}, Case{"dropped.rtf", true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh(), so text placed by an earlier case cannot satisfy the find
        // below.
        fresh();
        // Its text is "Placed words", with the first word in a bold group, so reading it as RTF
        // drops the control words and braces.
        const std::string path = file(c.name, "{\\rtf1\\ansi {\\b Placed} words\\par}");
        if (c.drop) {
            // A drop carries the one path as a filenames property list on the drag pasteboard,
            // declared with that type first.
            kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
            pboard.declareTypes({kit::FilenamesPboardType}, nullptr);
            pboard.setData(kit::filenamesPropertyList({path}), kit::FilenamesPboardType);
            // The point (100, 100) is taken from page to view coordinates; the drop must be
            // accepted before it is concluded.
            kit::Point at = kit::makePoint(100, 100);
            document_->pageList().pageAt(0)->convertToView(&at);
            kit::PlainDraggingInfo info(pboard, view_->convertPointToView(at, nullptr), kit::DragOperationCopy);
            ASSERT_NE(view_->dropTarget().draggingEntered(info), kit::DragOperationNone);
            ASSERT_TRUE(view_->dropTarget().prepareForDragOperation(info));
            view_->dropTarget().concludeDragOperation(info);
        } else {
            // Placing through _importFiles is done while column_ is being edited, which is checked
            // first.
            view_->beginEditingItem(column_);
            ASSERT_TRUE(view_->isEditing());
            ASSERT_TRUE(
                view_->clipboardCommands()._importFiles({path}, false, column_->page(), column_, false, kit::Point{}));
        }
        EXPECT_NE(textOf(flow_).find("Placed words"), std::string::npos) << textOf(flow_);
        // No "rtf1" in the text shows the file was read as RTF, not put in as its raw bytes.
        EXPECT_EQ(textOf(flow_).find("rtf1"), std::string::npos) << textOf(flow_);
        EXPECT_TRUE(alerts_->shown().empty());
    }
}

TEST_F(PlaceRTFTest, AnRTFDFolderPlacedIntoTheEditedTextIsReadWhole)
{
    // The folder's path is placed, not its TXT.rtf, so the reader must find the RTF inside.
    const std::string folder = folder_ + "/report.rtfd";
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder));
    file("report.rtfd/TXT.rtf", "{\\rtf1\\ansi Folder words\\par}");
    view_->beginEditingItem(column_);
    ASSERT_TRUE(
        view_->clipboardCommands()._importFiles({folder}, false, column_->page(), column_, false, kit::Point{}));
    EXPECT_NE(textOf(flow_).find("Folder words"), std::string::npos) << textOf(flow_);
    EXPECT_TRUE(alerts_->shown().empty());
}

} // namespace
} // namespace convala_test
