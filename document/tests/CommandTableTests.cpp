// One row per kind of recorded edit, each made through the document's undo
// stack as the program makes it, then: save, a second edit, undo, redo,
// undo. After every step the document's stored form is the one expected
// and its edited mark says whether it still matches its file.

#include "EditUndoSteps.h"
#include "UndoTestSupport.h"

#include "document/ItemArrayEdits.h"
#include "document/ItemGrouping.h"
#include "document/UndoGuide.h"
#include "document/UndoPage.h"
#include "document/UndoReshape.h"
#include "document/UndoStyleGraphic.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "foundation/UnitsInfo.h"
#include "items/ItemGroup.h"
#include "text/TextFinder.h"
#include "text/TextFlow.h"

#include <functional>

namespace {

// Declared ahead because each Row holds functions that take a CommandTable before the class is
// defined.
class CommandTable;

// One table entry. A null prepare is skipped, and the name is used as the test's suffix by the
// generator at the end of the file.
struct Row {
    const char* name;
    // Left without a record, as the document was opened.
    std::function<void(CommandTable&)> prepare;
    // The edit, through the stack.
    std::function<void(CommandTable&)> edit;
};

// Each test starts from two boxes on the first page. The pointer fields carry what a row's prepare
// makes over to its edit.
class CommandTable : public UndoTest, public ::testing::WithParamInterface<Row> {
public:
    static void SetUpTestSuite()
    {
        UndoTest::SetUpTestSuite();
        // Runs once for the whole suite, after the base class's suite setup and before any test.
        LayoutDocument::initialize();
    }
    void SetUp() override
    {
        UndoTest::SetUp();
        // The two boxes overlap: a covers x 100–150 and y 100–140, and b covers x 130–190 and y
        // 120–150. Only b gets the extra 2.0f argument.
        a = addBox(0, kit::makeRect(100, 100, 50, 40), kit::Color::colorWithDeviceRed(1, 0, 0));
        b = addBox(0, kit::makeRect(130, 120, 60, 30), kit::Color::colorWithDeviceRed(0, 0, 1), 2.0f);
    }
    std::vector<Item*> both() const { return {a, b}; }
    // An assertion inside a helper only returns from the helper. Callers find the failure through
    // HasFatalFailure, which the test checks after prepare and after the edit.
    void run(const UndoInfo::Edit& edit) { ASSERT_TRUE(undo_->execute(edit)) << "nothing was recorded"; }
    // Takes a command that is already built, where the first overload passes an edit function to
    // the stack.
    void run(std::unique_ptr<Undo> command) { ASSERT_TRUE(undo_->execute(std::move(command))) << "nothing applied"; }
    // The whole document as a file holds it, with nothing selected and the
    // carets at the start: undo and redo select what they touch.
    std::string fileForm() const
    {
        document_->selection().setSelection({}, nullptr);
        putCaretsAtStart(*document_);
        return archiveOf(*document_);
    }

    // A text column on the first page holding text, laid out.
    void addText(const std::string& text)
    {
        auto made = std::make_shared<TextItem>();
        made->setFrame(kit::makeRect(72, 300, 300, 200), false);
        column = made.get();
        page(0)->addItems(std::move(made));
        // Reuses the column's flow if it has one, otherwise starts one. Either assertion failing
        // ends addText early with a fatal failure that the test sees after prepare.
        TextFlow* flow = column->flow() ? column->flow() : column->initFlow();
        ASSERT_NE(flow, nullptr);
        ASSERT_NE(flow->currentParagraph(), nullptr);
        (void)TextFinder(*flow).replaceSelection(text, column, false);
        // Laid out now, so the replace and style rows act on finished text.
        flow->completeLayout();
    }

    ItemBox* a = nullptr;
    ItemBox* b = nullptr;
    // Set only by the prepare of the rows that need them, and null otherwise.
    StyleGraphicNamed* named = nullptr;
    TextItem* column = nullptr;
    Guide* guide = nullptr;
    StyleParagraphNamed* paragraphStyle = nullptr;
};

// A row's prepare runs before the document is marked unedited and the stack is told it opened. Its
// changes are therefore part of the opened form.
const Row rows[] = {
    {"AMove", nullptr, [](CommandTable& t) { t.run([&] { return moveBy(t.both(), 10, 20, true); }); }},
    {"AColourOfItems", nullptr,
     [](CommandTable& t) {
         t.run([&] { return modifyColor(t.both(), kit::Color::colorWithGray(0.5f), Undo::FillColorSet, true); });
     }},
    {"ItemsAdded", nullptr,
     [](CommandTable& t) {
         auto box = std::make_shared<ItemBox>();
         // Placed at 300,300, clear of both boxes.
         box->setFrame(kit::makeRect(300, 300, 20, 20), false);
         t.run(Undo::adding(t.page(0), std::shared_ptr<Item>(std::move(box))));
     }},
    {"ItemsDeleted", nullptr, [](CommandTable& t) { t.run([&] { return takeItemsOff(*t.page(0), {t.b}, {1}); }); }},
    {"AGroup", nullptr,
     [](CommandTable& t) { t.run([&] { return groupItems(*t.document_, *t.page(0), t.both(), nullptr); }); }},
    {"AnUngroup",
     [](CommandTable& t) {
         // Grouped directly, not through run.
         ASSERT_NE(groupItems(*t.document_, *t.page(0), t.both(), nullptr), nullptr);
         // Emptied so the stack holds only the ungroup, which keeps the undo count at 1 after the
         // edit.
         t.undo_->empty();
     },
     [](CommandTable& t) {
         std::vector<Item*> groups;
         for (const auto& item : t.page(0)->pageItems())
             if (dynamic_cast<ItemGroup*>(item.get()))
                 groups.push_back(item.get());
         // Exactly one group is expected, holding both boxes.
         ASSERT_EQ(groups.size(), 1u);
         t.run([&] { return ungroupItems(*t.document_, *t.page(0), groups); });
     }},
    {"AnOrderChange", nullptr,
     [](CommandTable& t) { t.run([&] { return reorderItems(*t.page(0), {t.a}, {0}, Undo::BroughtToFront); }); }},
    {"Locked", nullptr, [](CommandTable& t) { t.run([&] { return lockItems({t.a}, true, t.page(0)); }); }},
    {"MovedToAnotherPage", nullptr,
     [](CommandTable& t) { t.run([&] { return moveItemsToPage(*t.page(0), *t.page(1), {t.b}); }); }},
    {"PagesAdded", nullptr, [](CommandTable& t) { t.run(UndoPage::adding(2, 1)); }},
    {"PagesDeleted", nullptr, [](CommandTable& t) { t.run(UndoPage::deletingRuns({{1, 2}, {1, 1}})); }},
    {"ANamedStyleRedefined",
     [](CommandTable& t) {
         StyleInfo* sheet = t.document_->styleInfo();
         t.named = dynamic_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
         ASSERT_NE(t.named, nullptr);
         // The style gets a red fill and is applied to both boxes, so redefining it changes how
         // they are stored.
         t.named->setHasFill(true);
         t.named->setFillColor(kit::Color::colorWithDeviceRed(1, 0, 0));
         (void)modifyStyle(t.both(), t.named, false, false);
     },
     [](CommandTable& t) {
         StyleGraphic values;
         // Starts from the style's current values so that only the fill colour differs in the
         // redefinition.
         values.takeStyleValuesFrom(t.named);
         values.setFillColor(kit::Color::colorWithGray(0.25f));
         t.run([&] { return UndoStyleGraphic::redefine(*t.named, &values); });
     }},
    {"AGuideMoved",
     [](CommandTable& t) {
         // A horizontal guide at 100, which the edit moves to 160.
         auto made = std::make_unique<Guide>(100.0f, Guide::Horizontal);
         t.guide = made.get();
         t.page(0)->addGuide(std::move(made));
     },
     [](CommandTable& t) { t.run([&] { return UndoGuide::moving(t.page(0), *t.guide, 160, {40, 60}); }); }},
    {"AReshape", nullptr,
     [](CommandTable& t) {
         t.run([&] {
             // The callback stands in for the resize loop. It sets a's final frame and writes 0 to
             // the knob.
             return UndoReshape::reshape(
                 t.both(), t.page(0), *t.a, 4,
                 [&](int* knob) {
                     // The resize loop's end: the knob went past its anchor.
                     t.a->setFrame(kit::makeRect(60, 70, 40, 30), false);
                     *knob = 0;
                 },
                 nullptr);
         });
     }},
    {"ReplaceAll", [](CommandTable& t) { t.addText("a cat and a cat\rno cat here"); },
     [](CommandTable& t) {
         // Three replacements: two in the first paragraph and one in the second. The call goes
         // straight to replaceAllInFlow, so the undo count check expects it to record its own
         // command.
         EXPECT_EQ(t.document_->paragraphs().replaceAllInFlow(*t.column->flow(), "cat", "dog", false, nullptr), 3);
     }},
    {"ANamedParagraphStyleApplied",
     [](CommandTable& t) {
         t.addText("one\rtwo");
         StyleInfo* sheet = t.document_->styleInfo();
         t.paragraphStyle = dynamic_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
         ASSERT_NE(t.paragraphStyle, nullptr);
         // A left indent of 36 makes the style's applied form differ from the opened one.
         t.paragraphStyle->setIndentLeft(36);
     },
     [](CommandTable& t) { t.run([&] { return applyParagraphStyle({t.column}, t.paragraphStyle, false); }); }},
    {"TheUnitsOriginMoved", nullptr,
     [](CommandTable& t) {
         t.run([&] { return UndoGuide::moveUnitsOrigin(*t.document_->unitsInfo(), t.page(0), {72, 144}); });
     }},
};

TEST_P(CommandTable, EditSaveEditUndoRedoUndoGiveTheFormsExpectedAndTheEditedMark)
{
    const Row& row = GetParam();
    if (row.prepare)
        row.prepare(*this);
    ASSERT_FALSE(HasFatalFailure());
    // The mark is cleared and the stack opened after prepare, so the opened form is the base state
    // for undo.
    document_->setEdited(false);
    undo_->documentDidOpen();
    const std::string opened = fileForm();

    row.edit(*this);
    ASSERT_FALSE(HasFatalFailure());
    const std::string first = fileForm();
    EXPECT_NE(first, opened) << "the edit changed nothing";
    EXPECT_TRUE(document_->isEdited());
    EXPECT_EQ(undo_->undoCount(), 1);

    const std::string path = folder_ + "/table.syb";
    // Saving must clear the edited mark without changing the form.
    ASSERT_TRUE(document_->doSave(nullptr, path, false));
    EXPECT_FALSE(document_->isEdited());
    EXPECT_EQ(fileForm(), first);

    // The second edit: the first box moved, wherever the first edit left it.
    Item* moved = nullptr;
    // The first unlocked item across all pages. After the Locked row this is b, and after grouping
    // it is the group.
    for (const auto& p : document_->pageList().pages())
        for (const auto& item : p->pageItems())
            if (!moved && !item->isLocked())
                moved = item.get();
    ASSERT_NE(moved, nullptr);
    // Goes through the same run, so the stack now holds two records.
    run([&] { return moveBy({moved}, 3, 4, true); });
    const std::string second = fileForm();
    EXPECT_NE(second, first);
    EXPECT_TRUE(document_->isEdited());

    // Checks undo, redo and undo against the three forms and the edited mark, which should be
    // clear only at the saved form.
    expectUndoAndRedoSteps(*undo_, *document_, [&] { return fileForm(); }, opened, first, second);
}

// Test names come from Row::name, so every name must be unique and may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryKind, CommandTable, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
