// The panels of the registry follow the main document as its clients: a
// panel hears the notices of the document that is main now, none of one
// that was, and none after the main document closes.

#include "DocumentTestSupport.h"

#include "app/PanelRegistry.h"
#include "app/Scrivly.h"
#include "core/Object.h"
#include "document/DocumentClient.h"
#include "view/PageView.h"

namespace {

class Listener : public kit::Object {
public:
    std::string className() const override { return "Listener"; }
};

// What each panel heard: the panel, the document and the notice.
struct Heard {
    kit::Object* panel;
    LayoutDocument* document;
    DocumentNotice notice;
    bool operator==(const Heard&) const = default;
};

class PanelFollowTest : public DocumentFileTest {
protected:
    void SetUp() override
    {
        DocumentFileTest::SetUp();
        auto record = [this](kit::Object* panel, LayoutDocument& document, const DocumentNews& news) {
            heard_.push_back({panel, &document, news.notice});
        };
        delegate_->addPanelRow({.name = "follower", .tell = record});
        // Run for the main document, not following it.
        delegate_->addPanelRow({.name = "runFor", .shared = false, .tell = record});
    }

    std::vector<Heard> take()
    {
        std::vector<Heard> taken;
        taken.swap(heard_);
        return taken;
    }

    std::vector<Heard> heard_;
};

TEST_F(PanelFollowTest, APanelHearsTheNewMainDocumentAndNoneOfTheOld)
{
    PageView* first = shownDocument();
    PageView* second = shownDocument();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    LayoutDocument* one = first->document();
    LayoutDocument* two = second->document();
    delegate_->setMainPageView(first);

    Listener panel, other;
    ASSERT_TRUE(delegate_->setOutlet("follower", &panel));
    ASSERT_TRUE(delegate_->setOutlet("runFor", &other));
    const DocumentNews units{.notice = DocumentNotice::UnitsChanged};
    one->clients().tell(units);
    two->clients().tell(units);
    EXPECT_EQ(take(), (std::vector<Heard>{{&panel, one, DocumentNotice::UnitsChanged}}));

    delegate_->setMainPageView(second);
    one->clients().tell(units);
    two->clients().tell(units);
    // The document's own notices reach it too: a text change of the caret.
    two->paragraphs().paragraphAtCaretChanged(nullptr, true);
    EXPECT_EQ(take(), (std::vector<Heard>{{&panel, two, DocumentNotice::UnitsChanged},
                                          {&panel, two, DocumentNotice::ParagraphAtCaretChanged}}));

    // Back and forth leaves one subscription, not two.
    delegate_->setMainPageView(first);
    delegate_->setMainPageView(second);
    two->clients().tell(units);
    EXPECT_EQ(take().size(), 1u);

    // The outlet's panel is read at each notice: a new panel hears it, none
    // hears it once the outlet is empty.
    Listener replacement;
    ASSERT_TRUE(delegate_->setOutlet("follower", &replacement));
    two->clients().tell(units);
    EXPECT_EQ(take(), (std::vector<Heard>{{&replacement, two, DocumentNotice::UnitsChanged}}));
    ASSERT_TRUE(delegate_->setOutlet("follower", nullptr));
    two->clients().tell(units);
    EXPECT_TRUE(take().empty());
}

TEST_F(PanelFollowTest, AClosingMainDocumentIsFollowedNoMore)
{
    PageView* view = shownDocument();
    ASSERT_NE(view, nullptr);
    LayoutDocument* document = view->document();
    delegate_->setMainPageView(view);
    Listener panel;
    ASSERT_TRUE(delegate_->setOutlet("follower", &panel));
    document->clients().tell({.notice = DocumentNotice::PagesChanged});
    EXPECT_EQ(take().size(), 1u);

    std::unique_ptr<LayoutDocument> closed = delegate_->documentDidClose(document);
    ASSERT_EQ(closed.get(), document);
    EXPECT_EQ(delegate_->panelRegistry().followedDocument(), nullptr);
    document->clients().tell({.notice = DocumentNotice::PagesChanged});
    EXPECT_TRUE(take().empty());
    // Going, it tells no one: nobody follows it.
    closed.reset();
    EXPECT_TRUE(take().empty());
    ASSERT_TRUE(delegate_->setOutlet("follower", nullptr));
}

} // namespace
