// The merge data panel's Paste and Load commands through the bundle's
// filters, and the insert-merge panel following what they load.

#include "ConvalaWordProcessorFixture.h"
#include "MergeReaderDouble.h"

#include "app/PanelMergeData.h"
#include "appkit/FilePanelHandler.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "core/StringTable.h"
#include "panels/PanelInsertMerge.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Fixture giving each test a merge data panel whose loads go through readMergeMarkupDouble.
class MergePanelCommandsTest : public ConvalaWordProcessorTest {
protected:
    void SetUp() override
    {
        ConvalaWordProcessorTest::SetUp();
        // Registers the reader before the panel is fetched, so every load below goes through it.
        useMergeReader(delegate_->formatRegistry(), readMergeMarkupDouble);
        panel_ = delegate_->mergePanel(true);
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override
    {
        // The general pasteboard is shared, so declaring no types keeps one test's paste content
        // from reaching the next.
        kit::Pasteboard::generalPasteboard().declareTypes({}, nullptr);
        ConvalaWordProcessorTest::TearDown();
    }

    std::string cell(int row, int column) const
    {
        const std::string* text = panel_->data().cellAtRow(row, column);
        return text ? *text : "<none>";
    }

    PanelMergeData* panel_ = nullptr;
};

} // namespace

TEST_F(MergePanelCommandsTest, PasteTakesAStringBeforeTabularTextAndNothingElse)
{
    EXPECT_EQ(PanelMergeData::acceptedPasteboardTypes(), (Names{kit::StringPboardType, kit::TabularTextPboardType}));
    struct Case {
        const char* name;
        Names types;
        int rowMax;       // after the paste
        const char* cell; // row 1, column 0
        Names fields;
    };
    // The cases run in order on one panel, and each sees the state the case before it left. The
    // third case expects the second case's "Sam" data to remain unchanged.
    const Case cases[] = {
        {"tabular text alone", {kit::TabularTextPboardType}, 3, "Ann", {"City", "Name"}},
        {"both: the string", {kit::TabularTextPboardType, kit::StringPboardType}, 2, "Sam", {"Who"}},
        {"neither: nothing changes", {kit::TIFFPboardType}, 2, "Sam", {"Who"}},
    };
    // For example, the tabular text has a header and two records, giving rowMax 3 and cell(1, 0)
    // "Ann". The fields come back as {"City", "Name"}, not in column order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Pasteboard& general = kit::Pasteboard::generalPasteboard();
        general.declareTypes(c.types, nullptr);
        for (const std::string& type : c.types) {
            if (type == kit::TabularTextPboardType)
                general.setString("Name\tCity\nAnn\tParis\nBo\tRome\n", type);
            else if (type == kit::StringPboardType)
                general.setString("Who\nSam\n", type);
            else
                general.setData("II*\0", type);
        }
        panel_->paste(nullptr);
        EXPECT_EQ(panel_->rowMax(), c.rowMax);
        EXPECT_EQ(cell(1, 0), c.cell);
        EXPECT_EQ(delegate_->mergeTokens(), c.fields);
    }
}

TEST_F(MergePanelCommandsTest, LoadAsksForOneFileAndReadsItOnlyOnOK)
{
    const std::string file = path("people.csv");
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(file, "Name,Town\r\nZo\xC3\xAB,Paris\r\n"));
    // Answers are used in order: the first load gets Cancel (0) and the second gets OK (1).
    panels_->pushAnswer({0, {file}, nullptr}); // Cancel
    panels_->pushAnswer({1, {file}, nullptr});
    // The shared open panel was last the links panel's Replace.
    (void)delegate_->replacePanel(true);
    panel_->loadFromFile(nullptr);
    // After Cancel, nothing is read and the panel stays empty.
    EXPECT_EQ(panel_->rowMax(), 0);
    panel_->loadFromFile(nullptr);
    ASSERT_EQ(panels_->shown().size(), 2u);
    EXPECT_EQ(panels_->shown()[1].className, "NSOpenPanel");
    EXPECT_FALSE(panels_->shown()[1].allowsMultipleSelection);
    EXPECT_EQ(panels_->shown()[1].title, delegate_->valueForStringKey("MergeDataOpen"));
    // A header line and one record give rowMax 2. Column 1 of the record holds the town.
    EXPECT_EQ(panel_->rowMax(), 2);
    EXPECT_EQ(cell(1, 1), "Paris");
    EXPECT_EQ(delegate_->mergeTokens(), (Names{"Name", "Town"}));
}

TEST_F(MergePanelCommandsTest, TheInsertPanelListsTheFieldsOfEachLoad)
{
    // Runs before tokenPanel so the insert-merge panel exists when it is asked for.
    PanelInsertMerge::initialize();
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    auto* tokens = dynamic_cast<PanelInsertMerge*>(delegate_->tokenPanel(true));
    ASSERT_NE(tokens, nullptr);
    EXPECT_TRUE(tokens->tokenList().empty());
    panel_->loadDataFromString("Name\tFirst Name\nA\tB\n", true);
    // The names are listed sorted, not in column order.
    EXPECT_EQ(tokens->tokenList(), (Names{"First Name", "Name"}));
    // A hidden load (the remote road) publishes its names too.
    panel_->loadDataFromString("Zip\n1\n", false);
    // The list is replaced, not extended: "First Name" and "Name" are gone.
    EXPECT_EQ(tokens->tokenList(), Names{"Zip"});
}
