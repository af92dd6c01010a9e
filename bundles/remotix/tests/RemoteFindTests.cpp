// Find and replace requests act on the document they are sent to: with
// two documents open, a request to the one the user is not working in
// leaves the user's main document, the key window and the panels alone.

#include "RemoteTesting.h"

#include "RemoteInProcess.h"
#include "document/tests/EditUndoSteps.h"
#include "app/PanelRegistry.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "document/DocumentPanels.h"
#include "document/UndoInfo.h"
#include "graphics/PrintInfo.h"
#include "panels/PanelFind.h"
#include "text/TextFlow.h"
#include "view/PageView.h"
#include "view/PageItemCommands.h"

#include <string>
#include <vector>

namespace {

using kit::remote::Handle;
using kit::remote::Value;

// A panel that follows the main document and counts what it is told.
class FollowingPanel : public kit::Panel, public DocumentPanel {
public:
    FollowingPanel() : kit::Panel(kit::makeRect(0, 0, 100, 100)) {}
    std::string className() const override { return "FollowingPanel"; }
    bool isVisible() const override { return kit::Panel::isVisible(); }
    void inspect(const std::vector<Item*>&) override { ++told; }
    void inspectSelection(const std::vector<Item*>*) override { ++told; }
    void updatePanel(LayoutDocument*) override { ++told; }
    // Each of the three panel calls bumps this count, so a test that zeroes it and later still
    // reads zero knows the panel was never asked to inspect or update anything.
    int told = 0;
};

// Two documents are open: A holds "cat and dog" and is the main document with the key window, and
// B holds "Cat cat concat\rcat" and is reached only through the handle docB_.
class RemoteFindTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        // The nib is registered before the panel row, so panel("followingPanel", true) can build
        // the panel on demand and connect its outlet. The row's Inspect follow mode puts the panel
        // among those the delegate tells about the main document.
        kit::NibLoader::registerNib("FollowingPanel.nib", [](kit::NibLoad& load) {
            FollowingPanel* made = load.addTopLevelObject(std::make_unique<FollowingPanel>());
            return load.connectOutlet("followingPanel", made);
        });
        delegate_->addPanelRow(
            {.name = "followingPanel", .file = "FollowingPanel.nib", .follow = PanelRow::Follow::Inspect});
        following_ = dynamic_cast<FollowingPanel*>(delegate_->panel("followingPanel", true));
        ASSERT_NE(following_, nullptr);
        // The panel is ordered front so it counts as visible, since isVisible defers to
        // kit::Panel.
        following_->orderFront(nullptr);

        a_ = newDocument();
        b_ = newDocument();
        ASSERT_TRUE(a_ && b_);
        typeText(*a_, "cat and dog");
        typeText(*b_, "Cat cat concat\rcat");
        // A is made main and its window key only after both documents exist, so that B is the one
        // the user is not working in.
        delegate_->setMainDocument(a_);
        viewA_ = dynamic_cast<PageView*>(a_->display().mainView());
        viewB_ = dynamic_cast<PageView*>(b_->display().mainView());
        ASSERT_TRUE(viewA_ && viewB_ && viewA_->window());
        viewA_->window()->makeKeyAndOrderFront(nullptr);

        // documentAtIndex: takes a position in delegate_->documents(), so that list is searched
        // for b_. If b_ is missing, docB_ keeps its default value and the kind check below fails.
        const auto list = delegate_->documents();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == b_)
                docB_ = send("documentAtIndex:", root(), {int(i)}).value.asHandle();
        ASSERT_EQ(docB_.kind, 1);
        // B's main text is edited in B's own view.
        ASSERT_EQ(send("mainFlowRemote", docB_).error, "");
        ASSERT_TRUE(viewB_->isEditing());
        // Whatever the panel was told while the documents were set up is cleared, so each test
        // counts only what its own requests cause.
        following_->told = 0;
    }

    void TearDown() override
    {
        RemoteTest::TearDown();
        // The nib is unregistered after the base teardown, so a later fixture cannot build this
        // panel by accident.
        kit::NibLoader::unregisterNib("FollowingPanel.nib");
    }

    InProcessReply send(const std::string& selector, Handle target, const std::vector<Value>& arguments = {})
    {
        return serveInProcess(*api_, selector, target, arguments);
    }

    // What the user works in, as the program and its panels see it.
    struct UserState {
        LayoutDocument* document;
        PageView* view;
        kit::Window* key;
        UndoInfo* undo;
        StyleInfo* styles;
        UnitsInfo* units;
        std::shared_ptr<kit::PrintInfo> printInfo;
        bool operator==(const UserState&) const = default;
    };
    UserState userState() const
    {
        return {delegate_->mainDocument(), delegate_->mainPageView(),
                kit::Application::sharedApplication().keyWindow(), delegate_->undoInfo(),
                delegate_->styleInfo(), delegate_->unitsInfo(), kit::PrintInfo::sharedPrintInfo()};
    }

    ScrivlyDocument* a_ = nullptr;
    ScrivlyDocument* b_ = nullptr;
    PageView* viewA_ = nullptr;
    PageView* viewB_ = nullptr;
    Handle docB_;
    FollowingPanel* following_ = nullptr;
};

TEST_F(RemoteFindTest, ReplaceAllInAnotherDocumentLeavesTheUsersDocumentAndPanelsAndUndoesInOneStep)
{
    const UserState before = userState();
    ASSERT_EQ(before.document, a_);
    ASSERT_EQ(before.key, viewA_->window());
    const std::string textA = textOf(*a_);
    const std::string textB = textOf(*b_);
    const int undoA = a_->undoInfo()->undoCount();

    // The expected text shows that this replace is case-sensitive ("Cat" stays) and not limited to
    // whole words ("concat" becomes "concow"). textOf ends each paragraph with "\n".
    const InProcessReply reply = send("findAllStrings:replaceWith:", docB_, {"cat", "cow"});
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(textOf(*b_), "Cat cow concow\ncow\n");
    EXPECT_TRUE(b_->isEdited());
    EXPECT_TRUE(userState() == before);
    EXPECT_EQ(following_->told, 0);
    // A null answer to findPanel(false) shows that the remote request never created the Find
    // panel.
    EXPECT_EQ(delegate_->findPanel(false), nullptr);
    EXPECT_EQ(textOf(*a_), textA);
    EXPECT_EQ(a_->undoInfo()->undoCount(), undoA);
    EXPECT_EQ(alerts_->beeps(), 0);

    // One Undo in B's own view puts B back word for word.
    viewB_->itemCommands().undo(nullptr);
    EXPECT_EQ(textOf(*b_), textB);
    EXPECT_EQ(textOf(*a_), textA);
    EXPECT_TRUE(userState() == before);
}

// The document's file with its carets at the start.
std::string fileForm(LayoutDocument& document)
{
    // Carets move with each selection, so they are put at the start to keep two forms of the same
    // text equal.
    putCaretsAtStart(document);
    return archiveOf(document);
}

TEST_F(RemoteFindTest, ARemoteReplaceAllIsOneStepThatSaveUndoAndRedoKeepToTheByte)
{
    UndoInfo* undo = b_->undoInfo();
    b_->setEdited(false);
    // The mark and the undo state are reset after typing, so undoCount() is 1 after the first
    // replace only if the whole replace is a single undo step.
    undo->documentDidOpen();
    const std::string opened = fileForm(*b_);

    ASSERT_EQ(send("findAllStrings:replaceWith:", docB_, {"cat", "cow"}).error, "");
    const std::string first = fileForm(*b_);
    EXPECT_NE(first, opened);
    EXPECT_TRUE(b_->isEdited());
    EXPECT_EQ(undo->undoCount(), 1);
    // The save clears the edited mark and must leave the document's form byte for byte the same.
    ASSERT_TRUE(b_->doSave(nullptr, folder_ + "/remote.syb", false));
    EXPECT_FALSE(b_->isEdited());
    EXPECT_EQ(fileForm(*b_), first);

    ASSERT_EQ(send("findAllStrings:replaceWith:", docB_, {"cow", "hen"}).error, "");
    const std::string second = fileForm(*b_);
    EXPECT_NE(second, first);
    EXPECT_TRUE(b_->isEdited());

    // The three forms are given in the order they were reached, together with a way to take the
    // current one.
    expectUndoAndRedoSteps(*undo, *b_, [&] { return fileForm(*b_); }, opened, first, second);
    EXPECT_EQ(textOf(*a_), "cat and dog\n");
}

TEST_F(RemoteFindTest, FindAndReplaceRequestsActOnTheirOwnDocument)
{
    const UserState before = userState();
    const std::string textA = textOf(*a_);
    struct Case {
        const char* selector;
        std::vector<Value> arguments;
        // When answer is -1 the reply's value is not checked.
        int answer; // -1: none
        std::string textB;
    };
    // The cases run in order on the same document, and each expected text builds on the ones
    // before it. The whole-word find from the start selects the second word "cat" (answer 1). The
    // next find, not whole-word, selects the "cat" inside "concat", which the replace then turns
    // into "concow". The whole-word replace that follows finds the "cat" on the second line, and
    // "bird" is not found (answer 0).
    const Case cases[] = {
        {"findString:direction:fromStart:wholeWord:select:", {"cat", 1, true, true, true}, 1, "Cat cat concat\ncat\n"},
        {"findString:select:", {"cat", false}, 1, "Cat cat concat\ncat\n"},
        {"replaceSelectionWith:select:", {"cow", true}, -1, "Cat cat concow\ncat\n"},
        {"findString:replaceWith:wholeWord:select:", {"cat", "dog", true, false}, 1, "Cat cat concow\ndog\n"},
        {"findString:select:", {"bird", true}, 0, "Cat cat concow\ndog\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        const InProcessReply reply = send(c.selector, docB_, c.arguments);
        EXPECT_EQ(reply.error, "");
        if (c.answer >= 0) {
            EXPECT_EQ(reply.value.asInt(), c.answer);
        }
        EXPECT_EQ(textOf(*b_), c.textB);
        EXPECT_TRUE(userState() == before);
        EXPECT_EQ(following_->told, 0);
        EXPECT_EQ(delegate_->findPanel(false), nullptr);
        EXPECT_EQ(textOf(*a_), textA);
    }
}

TEST_F(RemoteFindTest, RequestsFollowTheUsersIgnoreCaseSwitch)
{
    PanelFind::initialize();
    auto* find = dynamic_cast<PanelFind*>(delegate_->panel("findPanel", true));
    ASSERT_TRUE(find && find->ignoreCaseSwitch());
    // State 1 turns on ignore-case for requests as well as for the user.
    find->ignoreCaseSwitch()->setState(1);
    const UserState before = userState();

    // A replacement that differs from the text only in case replaces nothing.
    EXPECT_EQ(send("findAllStrings:replaceWith:", docB_, {"cat", "CAT"}).error, "");
    EXPECT_EQ(textOf(*b_), "Cat cat concat\ncat\n");
    // Exactly one beep comes from this no-op replace, and none from the request before it.
    EXPECT_EQ(alerts_->beeps(), 1);

    EXPECT_EQ(send("findAllStrings:replaceWith:", docB_, {"cat", "cow"}).error, "");
    // With case ignored, the leading "Cat" is replaced too.
    EXPECT_EQ(textOf(*b_), "cow cow concow\ncow\n");
    EXPECT_TRUE(userState() == before);

    // With the switch off again, "COW" does not match the lowercase "cow", so the find answers 0.
    find->ignoreCaseSwitch()->setState(0);
    const InProcessReply reply = send("findString:direction:fromStart:wholeWord:select:", docB_, {"COW", 1, true, false, true});
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.value.asInt(), 0);
}

} // namespace
