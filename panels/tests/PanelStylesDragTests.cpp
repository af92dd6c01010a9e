// Styles dragged out of the styles list: the stream a row puts on the drag
// pasteboard, read back by the page view as a drop or paste reads it.

#include "view/tests/EditingTestSupport.h"

#include "panels/PanelStyles.h"
#include "panels/PanelTabs.h"

#include "appkit/CellMatrix.h"
#include "core/Pasteboard.h"
#include "core/Unarchiver.h"
#include "foundation/PboardTypes.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"

namespace {

// What the stream holds, as a reader takes it apart.
struct ReadStream {
    int attribute = 0;
    int owner = 0;
    int trailer = -1;
    int index = -1;
    std::unique_ptr<StyleParagraph> style;
};

ReadStream readParagraphStream(const std::string& data)
{
    ReadStream out;
    kit::Unarchiver unarchiver(data);
    int process = 0, serial = 0;
    unarchiver.decodeValuesOfObjCTypes("i", &out.attribute);
    unarchiver.decodeValuesOfObjCTypes("ii", &process, &serial);
    unarchiver.decodeValuesOfObjCTypes("i", &out.owner);
    kit::Object* root = unarchiver.decodeObject();
    if (dynamic_cast<StyleParagraph*>(root))
        out.style = unarchiver.claim<StyleParagraph>(root);
    unarchiver.decodeValuesOfObjCTypes("i", &out.trailer);
    unarchiver.decodeValuesOfObjCTypes("i", &out.index);
    EXPECT_TRUE(unarchiver.isAtEnd());
    return out;
}

class PanelStylesDragTest : public EditingTest {
public:
    void SetUp() override
    {
        EditingTest::SetUp();
        document_->setup();
        PanelTabs::initialize();
        PanelStyles::initialize();
        type(flow_, "one\ntwo");
        sheet_ = document_->styleInfo();
        ASSERT_NE(sheet_, nullptr);
        body_ = addNamed("Body", 12);
        ASSERT_NE(body_, nullptr);
        // A style based on Body.
        std::unique_ptr<StyleParagraphNamed> sub = body_->newSubstyle();
        sub->setIndentLeft(30);
        quote_ = sub.get();
        ASSERT_EQ(sheet_->addStyle(std::move(sub), sheet_->paragraphStyles()), nullptr);
        panel_ = dynamic_cast<PanelStyles*>(delegate_->paragraphStylesPanel(true));
        ASSERT_NE(panel_, nullptr);
        panel_->setEditPanel(nullptr);
        panel_->reloadMatrix(-1);
    }

    StyleParagraphNamed* addNamed(const char* name, float indent)
    {
        auto* made = dynamic_cast<StyleParagraphNamed*>(sheet_->addNewStyleInStyles(sheet_->paragraphStyles()));
        if (!made || sheet_->renameStyle(made, std::string(name), sheet_->paragraphStyles()) ==
                         StyleInfo::RenameResult::Refused)
            return nullptr;
        made->setIndentLeft(indent);
        return made;
    }
    int rowOf(const StyleSheetEntry* style) const
    {
        return int(sheet_->indexOfObject(style, sheet_->paragraphStyles()));
    }

    StyleInfo* sheet_ = nullptr;
    StyleParagraphNamed* body_ = nullptr;
    StyleParagraphNamed* quote_ = nullptr;
    PanelStyles* panel_ = nullptr;
};

TEST_F(PanelStylesDragTest, ARowsStreamReadsBackAsItsStyleAndAppliesToTheParagraph)
{
    struct Case {
        const char* name;
        int row;
        const StyleParagraphNamed* basedOn; // what the paragraph ends up on
        float indent;
    };
    const Case cases[] = {
        {"the unnamed first row", 0, nullptr, 0},
        {"a named style", rowOf(body_), body_, 12},
        {"a style based on another", rowOf(quote_), quote_, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.row, 0);
        const StyleSheetEntry* listed = (*sheet_->paragraphStyles())[std::size_t(c.row)].get();
        kit::Pasteboard* pboard = panel_->getPasteboardForIndex(c.row);
        ASSERT_NE(pboard, nullptr);
        EXPECT_EQ(pboard->name(), kit::DragPboard);
        ASSERT_EQ(pboard->types(), std::vector<std::string>{GxParagraphPboardType});
        const std::optional<std::string> data = pboard->dataForType(GxParagraphPboardType);
        ASSERT_TRUE(data.has_value());

        const ReadStream read = readParagraphStream(*data);
        EXPECT_EQ(read.attribute, 41);
        EXPECT_EQ(read.owner, PageView::PasteOwnerParagraphStylesPanel);
        EXPECT_EQ(read.trailer, 0);
        EXPECT_EQ(read.index, c.row);
        ASSERT_NE(read.style, nullptr);
        EXPECT_EQ(read.style->styleName(), listed->styleName());
        EXPECT_FLOAT_EQ(read.style->indentLeft(), c.indent);

        // The page view's paste of a style takes it onto the caret's paragraph.
        view_->endEditing();
        for (const auto& paragraph : flow_->paragraphList()) {
            paragraph->setBasedOnStyle(nullptr);
            paragraph->paragraphStyle()->setIndentLeft(5);
        }
        first_->beginEditing(nullptr, view_);
        caretAt(1, 0, 0);
        view_->paste(*pboard, false);
        const StyleParagraph* applied = flow_->paragraphAtIndex(1)->paragraphStyle();
        EXPECT_EQ(applied->basedOnStyle(), c.basedOn);
        EXPECT_FLOAT_EQ(applied->indentLeft(), c.indent);
        EXPECT_FLOAT_EQ(flow_->paragraphAtIndex(0)->paragraphStyle()->indentLeft(), 5);
    }
    // The chain stays as it was in the sheet.
    EXPECT_EQ(quote_->superstyle(), body_);
}

TEST_F(PanelStylesDragTest, ACallersAttributeReplacesTheTypesOwn)
{
    std::string stream;
    EXPECT_EQ(panel_->copyStyle(body_, stream, 4, 48), panel_);
    const ReadStream read = [&] {
        // A ruler stream carries no row.
        ReadStream out;
        kit::Unarchiver unarchiver(stream);
        int ignored = 0;
        unarchiver.decodeValuesOfObjCTypes("i", &out.attribute);
        unarchiver.decodeValuesOfObjCTypes("ii", &ignored, &ignored);
        unarchiver.decodeValuesOfObjCTypes("i", &out.owner);
        kit::Object* root = unarchiver.decodeObject();
        out.style = unarchiver.claim<StyleParagraph>(root);
        unarchiver.decodeValuesOfObjCTypes("i", &out.trailer);
        EXPECT_TRUE(unarchiver.isAtEnd());
        return out;
    }();
    EXPECT_EQ(read.attribute, 48);
    ASSERT_NE(read.style, nullptr);
    EXPECT_EQ(read.style->styleName(), body_->styleName());
}

// Rows with no style: nothing is written, and the drag pasteboard keeps what
// it held rather than taking an empty stream no reader could read.
TEST_F(PanelStylesDragTest, ARowWithoutAStyleGivesNoPasteboard)
{
    kit::Pasteboard& drag = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
    drag.declareTypes({kit::StringPboardType}, nullptr);
    drag.setData("kept", kit::StringPboardType);
    const int rows = int(sheet_->paragraphStyles()->size());
    for (int row : {-1, rows, rows + 5}) {
        SCOPED_TRACE(row);
        std::string stream;
        EXPECT_EQ(panel_->copyStyleToStream(stream, row), panel_);
        EXPECT_TRUE(stream.empty());
        EXPECT_EQ(panel_->getPasteboardForIndex(row), nullptr);
        EXPECT_EQ(drag.dataForType(kit::StringPboardType), std::optional<std::string>("kept"));
    }
    std::string stream;
    EXPECT_EQ(panel_->copyStyle(nullptr, stream, 0, 0), nullptr);
}

} // namespace
