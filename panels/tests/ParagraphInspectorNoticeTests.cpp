// A change made in the paragraph inspector is one call on the document: the
// selected paragraphs take it, the flow is laid out once, and the document's
// views and clients hear of it once, however many paragraphs it reaches.

#include "view/tests/EditingTestSupport.h"

#include "appkit/CellMatrix.h"
#include "document/DocumentClient.h"
#include "panels/ParagraphInspector.h"
#include "text/tests/LayoutInvariant.h"

#include <map>

namespace {

// Tallies every notice the document sends, keyed by its kind, so a test can ask how often one kind
// came. The tests clear the map before each action.
class CountingClient : public DocumentClient {
public:
    void documentDidChange(LayoutDocument&, const DocumentNews& news) override { ++counts[news.notice]; }
    // A kind that never arrived counts as 0. The lookup uses find, so asking never adds an entry
    // to the map.
    int count(DocumentNotice notice) const
    {
        const auto found = counts.find(notice);
        return found == counts.end() ? 0 : found->second;
    }
    std::map<DocumentNotice, int> counts;
};

class ParagraphInspectorNoticeTest : public EditingTest {
protected:
    // Four paragraphs let a range of three leave one paragraph untouched. The client is added only
    // after the text is typed, so the notices from typing never reach it.
    void SetUp() override
    {
        EditingTest::SetUp();
        ParagraphInspector::initialize();
        type(flow_, "one\ntwo\nthree\nfour");
        ASSERT_EQ(flow_->paragraphCount(), 4);
        inspector_ = std::make_unique<ParagraphInspector>();
        inspector_->setPanelHost(delegate_.get());
        inspector_->init(nullptr);
        document_->clients().add(&client_);
    }
    // Teardown runs in reverse order. The client leaves the document, and the delegate drops its
    // pointer before the inspector is destroyed. Only then does the base fixture tear down the
    // document itself.
    void TearDown() override
    {
        document_->clients().remove(&client_);
        delegate_->setParagraphInspector(nullptr);
        inspector_.reset();
        EditingTest::TearDown();
    }
    StyleParagraph* style(int index) { return flow_->paragraphAtIndex(index)->paragraphStyle(); }

    std::unique_ptr<ParagraphInspector> inspector_;
    CountingClient client_;
};

TEST_F(ParagraphInspectorNoticeTest, AnAlignmentOverARangeIsOneLayoutAndOneNotice)
{
    first_->beginEditing(nullptr, view_);
    ASSERT_TRUE(view_->isEditing());
    // from and to hold a paragraph, a word and a letter. tag is the alignment cell chosen, and
    // changed lists the paragraph indexes that must take that alignment.
    struct Case {
        const char* name;
        textPoint from, to; // from == to: the caret
        int tag;
        std::vector<int> changed;
    };
    // The caret first: no text selection yet.
    const Case cases[] = {
        {"the caret's paragraph", {1, 0, 1}, {1, 0, 1}, 2, {1}},
        {"three of four", {1, 0, 0}, {3, 0, 2}, 3, {1, 2, 3}},
        {"all", {0, 0, 0}, {3, 0, 4}, 1, {0, 1, 2, 3}},
    };
    // The cases share one flow and run in order. The caret case asserts that no selection exists
    // yet, so it must come first. "three of four" runs from paragraph 1 to paragraph 3 and must
    // leave paragraph 0 as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.from.paragraph == c.to.paragraph && c.from.letter == c.to.letter) {
            ASSERT_EQ(flow_->textSelection(), nullptr);
            caretAt(c.from.paragraph, c.from.word, c.from.letter);
        } else {
            flow_->selectBetween(&c.from, &c.to, SelectionChar);
            ASSERT_NE(flow_->textSelection(), nullptr);
        }
        // Each paragraph's alignment is recorded, so a paragraph outside the range can be checked
        // to keep its own value.
        std::vector<int> before;
        for (int i = 0; i < 4; ++i)
            before.push_back(style(i)->alignment());
        // Both counters are reset, so the counts below belong to this case alone.
        client_.counts.clear();
        view_->itemUpdates.clear();

        inspector_->alignmentMatrix()->selectCellWithTag(c.tag);
        inspector_->changeAlignment(nullptr);

        for (int i = 0; i < 4; ++i) {
            const bool changed = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
            EXPECT_EQ(style(i)->alignment(), changed ? c.tag : before[i]) << i;
        }
        // One redraw of the views and one notice, not one a paragraph.
        EXPECT_EQ(view_->itemUpdates.size(), 1u);
        EXPECT_EQ(client_.count(DocumentNotice::ItemsChanged), 1);
        // An empty string means the incremental layout matches a layout of the flow made from
        // scratch.
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*flow_), "");
    }
}

// No view is editing, so changeAlignment has no paragraphs to reach. The document must send no
// notice of any kind, and no paragraph may take tag 3.
TEST_F(ParagraphInspectorNoticeTest, WithoutAFlowBeingEditedTheDocumentHearsNothing)
{
    ASSERT_FALSE(view_->isEditing());
    inspector_->alignmentMatrix()->selectCellWithTag(3);
    inspector_->changeAlignment(nullptr);
    EXPECT_TRUE(client_.counts.empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(style(i)->alignment(), 3);
}

} // namespace
