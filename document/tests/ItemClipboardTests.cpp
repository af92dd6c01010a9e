// The item clipboard of a document with no view at all: the streams it
// writes are the bytes the page view's copy commands wrote (another
// process, or an older one, reads them), and items and attributes pasted
// through it land in the document as a paste from a window does.

#include "document/ItemClipboard.h"

#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "core/Unarchiver.h"
#include "core/UserDefaults.h"
#include "core/Values.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "foundation/PboardTypes.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "items/ItemBox.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string fixture(const std::string& name)
{
    // The fixture is read raw from the clipboard folder. A missing file gives an empty string,
    // which the stream test rejects.
    std::ifstream in(std::string(SCRIVLY_FIXTURES_DIR) + "/clipboard/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stream's identity (process and serial) and the units before it.
struct Head {
    bool codeFirst = false;
    int code = 0;
    int process = 0;
    int serial = 0;
};

Head readHead(const std::string& stream, bool codeFirst)
{
    // Only codeFirst is set here; code, process and serial start at zero until decoded.
    Head head{codeFirst};
    kit::Unarchiver unarchiver(stream);
    // Some streams put one int code before the two-int identity; the flag says whether to read it.
    if (codeFirst)
        unarchiver.decodeValuesOfObjCTypes("i", &head.code);
    unarchiver.decodeValuesOfObjCTypes("ii", &head.process, &head.serial);
    return head;
}

std::string writeHead(const Head& head)
{
    kit::Archiver archiver;
    if (head.codeFirst)
        archiver.encodeValuesOfObjCTypes("i", head.code);
    archiver.encodeValuesOfObjCTypes("ii", head.process, head.serial);
    return archiver.data();
}

// The stream as the process that wrote the fixture would have written it:
// only the identity differs from one process to another.
std::string withIdentityOf(const std::string& stream, const std::string& written, bool codeFirst)
{
    // The head is re-encoded from the stream's own values. If the stream does not begin with
    // exactly those bytes, it is returned unchanged and the byte comparison fails.
    const std::string ours = writeHead(readHead(stream, codeFirst));
    if (stream.compare(0, ours.size(), ours) != 0)
        return stream;
    // The fixture's head replaces ours, and everything after it must then match byte for byte.
    return writeHead(readHead(written, codeFirst)) + stream.substr(ours.size());
}

class ItemClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kit::registerValueClasses();
        kit::Font::initialize();
        StyleParagraph::initialize();
        StyleGraphic::initialize();
        Item::initialize();
        TextFlow::initialize();
        TextSelection::initialize();
        Page::initialize();
    }

    void SetUp() override
    {
        // Alerts go to a scripted handler, so the paste test can check that none was shown.
        alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts_);
        // Defaults come from a fresh temporary folder through XDG_CONFIG_HOME, so stored user
        // settings cannot change what is written or pasted. TearDown resets them and removes the
        // folder.
        folder_ = kit::FileManager::uniqueTemporaryPath("clipboard-defaults");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder_));
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        kit::UserDefaults::resetStandardUserDefaults();
    }

    void TearDown() override
    {
        kit::UserDefaults::resetStandardUserDefaults();
        kit::FileManager::removeFileAtPath(folder_);
        kit::setAlertHandler(nullptr);
    }

    // A box, a group of one box and a column of one word on the first page,
    // all selected: the selection the fuzz seeds copy, whose streams the
    // fixtures are (written by the page view's commands).
    struct Selection {
        ItemBox* box = nullptr;
        ItemGroup* group = nullptr;
        TextItem* column = nullptr;
    };
    static Selection addSelection(LayoutDocument& document)
    {
        Page* page = document.pageList().pageAt(0);
        auto box = std::make_shared<ItemBox>();
        box->setFrame(kit::makeRect(100, 100, 50, 40), false);
        box->setHasFill(true);
        auto member = std::make_shared<ItemBox>();
        member->setFrame(kit::makeRect(10, 10, 20, 20), false);
        std::shared_ptr<ItemGroup> group = ItemGroup::initWithList({member});
        auto column = std::make_shared<TextItem>();
        column->setFrame(kit::makeRect(72, 300, 300, 200), false);
        column->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("copied"));
        page->addItems(box, false);
        page->addItems(group, false);
        page->addItems(column, false);
        // All three are selected in the order box, group, column; the paste test expects the
        // pasted selection in that same order.
        document.selection().setSelection({box.get(), group.get(), column.get()}, nullptr);
        return {box.get(), group.get(), column.get()};
    }

    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    std::string folder_;
};

TEST_F(ItemClipboardTest, StreamsAreTheBytesThePageViewWrote)
{
    LayoutDocument document;
    document.setup();
    (void)addSelection(document);
    ItemClipboard::State state;
    // No view is given: the clipboard works on the document and its shared state alone.
    ItemClipboard clipboard(document, nullptr, state);
    StyleParagraph paragraph;
    paragraph.setIndents(10, 20, -5);
    struct Case {
        const char* fixture;
        bool identityAfterCode;
        std::function<std::string()> write;
    };
    // Calls one of the stream-writing members with a code, checks that it succeeds, and answers
    // the bytes it wrote.
    const auto stream = [&](bool (ItemClipboard::*toStream)(std::string&, int), int code) {
        std::string bytes;
        EXPECT_TRUE((clipboard.*toStream)(bytes, code));
        return bytes;
    };
    const Case cases[] = {
        {"items", false,
         [&] {
             std::string bytes;
             EXPECT_TRUE(clipboard.copySelectionToStream(bytes));
             return bytes;
         }},
        {"dimensions-28", false, [&] { return stream(&ItemClipboard::copyDimensionsToStream, 28); }},
        {"dimensions-36", false, [&] { return stream(&ItemClipboard::copyDimensionsToStream, 36); }},
        {"graphics-60", true, [&] { return stream(&ItemClipboard::copyGraphicsToStream, 60); }},
        {"graphics-72", true, [&] { return stream(&ItemClipboard::copyGraphicsToStream, 72); }},
        {"paragraph-style", true,
         [&] { return ItemClipboard::copyParagraphStyleToStream(&paragraph, 41, &document, 1, 3); }},
        {"ruler", true, [&] { return ItemClipboard::copyParagraphStyleToStream(&paragraph, 48, &document, 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string written = fixture(c.fixture);
        ASSERT_FALSE(written.empty());
        std::string bytes = c.write();
        // The dimensions carry no identity.
        if (std::string(c.fixture).rfind("dimensions", 0) != 0)
            bytes = withIdentityOf(bytes, written, c.identityAfterCode);
        EXPECT_EQ(bytes, written);
    }
}

TEST_F(ItemClipboardTest, ItemsAndAttributesPasteIntoADocumentWithoutAView)
{
    LayoutDocument from;
    from.setup();
    from.pageList().setActivePage(from.pageList().pageAt(0));
    const Selection copied = addSelection(from);
    ItemClipboard::State fromState;
    ItemClipboard source(from, nullptr, fromState);
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    source.copyToPasteboard(pboard, nullptr);
    // Copying records the source's active page in the state it was given.
    EXPECT_EQ(fromState.pastedPage.get(), from.pageList().pageAt(0));

    LayoutDocument to;
    to.setup();
    // The target starts unedited, so the edited mark afterwards comes from the paste.
    to.setEdited(false);
    Page* page = to.pageList().pageAt(0);
    ASSERT_NE(page, nullptr);
    to.pageList().setActivePage(page);
    ItemClipboard::State toState;
    ItemClipboard target(to, nullptr, toState);
    bool placeAsked = false;
    // The callback would only be asked where a pasted picture should go.
    target.paste(pboard, false, [&] {
        placeAsked = true;
        return ItemClipboard::PicturePlace{};
    });
    // Items are no picture: nothing asks where a picture would land.
    EXPECT_FALSE(placeAsked);
    ASSERT_EQ(page->items().size(), 3u);
    const std::vector<Item*> pasted = to.selection().selected();
    ASSERT_EQ(pasted.size(), 3u);
    EXPECT_NE(dynamic_cast<ItemBox*>(pasted[0]), nullptr);
    EXPECT_NE(dynamic_cast<ItemGroup*>(pasted[1]), nullptr);
    auto* column = dynamic_cast<TextItem*>(pasted[2]);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->flow()->firstParagraph()->wordCount(), copied.column->flow()->firstParagraph()->wordCount());
    // Another document's page: the items keep their places.
    EXPECT_EQ(pasted[0]->frame(), copied.box->frame());
    EXPECT_EQ(pasted[2]->frame(), copied.column->frame());
    EXPECT_TRUE(to.isEdited());
    EXPECT_EQ(toState.pastedPage.get(), page);
    EXPECT_TRUE(toState.previousPaste);

    // The source's dimensions onto the pasted box alone, recorded.
    from.selection().setSelection({copied.group}, nullptr);
    // The group's dimensions go to the general pasteboard, which the target reads back.
    source.copyDimensions(28);
    to.selection().setSelection({pasted[0]}, nullptr);
    std::optional<std::string> dimensions = kit::Pasteboard::generalPasteboard().dataForType(GxDimensionsPboardType);
    ASSERT_TRUE(dimensions);
    ASSERT_TRUE(target.pasteDimensionsFromTypedStream(*dimensions));
    EXPECT_EQ(pasted[0]->frame().origin.x, copied.group->frame().origin.x);
    // The first undo takes back the dimensions paste and restores the box frame. The second takes
    // back the item paste and empties the page, so the two were recorded as separate steps in that
    // order.
    to.undoInfo()->undo();
    EXPECT_EQ(pasted[0]->frame(), copied.box->frame());
    to.undoInfo()->undo();
    EXPECT_TRUE(page->items().empty());
    EXPECT_TRUE(alerts_->shown().empty());
}

} // namespace
