// The windows of a document: where a new one goes, its title, more views,
// closing a window or the document.

#include "DocumentTestSupport.h"

#include "appkit/PopUpButton.h"
#include "appkit/ScrollView.h"
#include "appkit/Window.h"
#include "core/Exception.h"
#include "core/MainQueue.h"
#include "document/Page.h"
#include "view/PageScrollView.h"
#include "view/PageView.h"

namespace {

// Fixture for the window tests; each test builds documents with makeDocument and drives their
// views through the delegate, the alerts stub and the main queue.
class Views : public DocumentFileTest {
protected:
    // Makes a document and hands it to the delegate's list, so it counts as an open document. The
    // returned pointer stays usable only while the delegate keeps the document; tests drop it
    // again with removeDocument or by closing it.
    LayoutDocument* listed(int words = 60)
    {
        std::unique_ptr<LayoutDocument> document = makeDocument(words, false);
        LayoutDocument* raw = document.get();
        delegate_->addDocument(std::move(document));
        return raw;
    }

    // The corner the cascade is measured from: the frame's smallest x with its largest y. For a
    // frame at (200, 100) of 300 by 250 that is (200, 350).
    static kit::Point topLeft(const kit::Window& window)
    {
        const kit::Rect frame = window.frame();
        return kit::makePoint(kit::minX(frame), kit::maxY(frame));
    }
};

TEST_F(Views, NewWindowsCascadeFromThePreferencesFrameByTheNumberOfOpenDocuments)
{
    const kit::Rect screen = kit::Window::mainScreenFrame();
    const kit::Rect preferred = kit::makeRect(200, 100, 300, 250);
    // The preferred frame must fit the screen, or the window would take the give-way path tested
    // below instead of the cascade.
    ASSERT_LE(kit::maxX(preferred), kit::maxX(screen));
    ASSERT_LE(kit::maxY(preferred), kit::maxY(screen));
    delegate_->preferences()->setWindowFrame(preferred);
    delegate_->preferences()->setZoom(1.25f);
    struct Case {
        int open;
        float dx, dy;
    };
    // With 1 open 22 right of and 24 below the frame's top left, with 5
    // open 22 left of and 24 below it.
    const Case cases[] = {{0, 0, 0}, {1, 22, -24}, {5, -22, -24}};
    // Each case counts only the documents in the delegate's list. The document whose window is
    // checked is made with makeDocument and never listed, so it does not add to the count.
    for (const Case& c : cases) {
        // Fills the list up to c.open. The list is emptied at the end of every case, so each case
        // starts again from none.
        while (int(delegate_->documents().size()) < c.open)
            listed();
        std::unique_ptr<LayoutDocument> document = makeDocument(60, false);
        // No model view is passed, so position, size and zoom come from the preferences. The 1
        // asked for here is checked against pageAt(0) below.
        DocumentView* view = document->display().newView(nullptr, 1);
        ASSERT_NE(view, nullptr);
        kit::Window* window = view->window();
        ASSERT_NE(window, nullptr);
        // Starting from (200, 350): 1 open gives (222, 326) and 5 open give (178, 326).
        EXPECT_EQ(topLeft(*window), kit::makePoint(200 + c.dx, 350 + c.dy)) << c.open;
        EXPECT_EQ(window->frame().size, preferred.size) << c.open;
        EXPECT_EQ(view->zoom(), 1.25f);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->firstResponder(), dynamic_cast<kit::Responder*>(view));
        EXPECT_EQ(delegate_->mainPageView(), view);
        EXPECT_EQ(window->title(), document->filename() + " * Layvane Document (lvb)");
        EXPECT_EQ(document->display().views(), std::vector<DocumentView*>{view});
        // The document shows the page asked for.
        EXPECT_EQ(document->pageList().activePage(), document->pageList().pageAt(0));
        // Empties the list back to front so the next case counts from zero.
        while (!delegate_->documents().empty())
            delegate_->removeDocument(delegate_->documents().back());
    }
}

TEST_F(Views, TheCascadeRunsFiveStepsDownThenStartsAgainAStepLeft)
{
    const kit::Rect frame = kit::makeRect(100, 200, 300, 400);
    struct Case {
        int n;
        kit::Point at;
    };
    // From the top left (100, 600), each step adds 22 to x and takes 24 from y. For n = 4 that is
    // (188, 504). At n = 5 the run starts again 22 left, at (78, 576). n = 9 is four steps on from
    // there, (166, 480). n = 10 is back at (100, 600).
    const Case cases[] = {{0, {100, 600}}, {1, {122, 576}}, {4, {188, 504}},
                          {5, {78, 576}},  {9, {166, 480}}, {10, {100, 600}}};
    for (const Case& c : cases)
        EXPECT_EQ(getWindowPosition(frame, c.n), c.at) << c.n;
}

TEST_F(Views, AFrameThatDoesNotFitTheScreenGivesWay)
{
    const kit::Rect screen = kit::Window::mainScreenFrame();
    // Off the screen: the window's own frame instead.
    delegate_->preferences()->setWindowFrame(kit::makeRect(screen.size.width + 100, 10, 300, 300));
    std::unique_ptr<LayoutDocument> away = makeDocument(60, false);
    DocumentView* view = away->display().newView(nullptr, 1);
    ASSERT_NE(view, nullptr);
    // Only the right edge is checked, so the exact frame the window falls back to is left open.
    EXPECT_TRUE(kit::maxX(view->window()->frame()) <= kit::maxX(screen));
    // Taller than the screen less 24 points: cut to that.
    delegate_->preferences()->setWindowFrame(kit::makeRect(0, 0, 300, screen.size.height));
    std::unique_ptr<LayoutDocument> tall = makeDocument(60, false);
    view = tall->display().newView(nullptr, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->window()->frame().size.height, screen.size.height - 24);
}

// The window is built for its document: its pop-ups read the document's
// strings, not their keys.
TEST_F(Views, ANewWindowTakesItsTextsFromTheDocumentsStrings)
{
    std::unique_ptr<LayoutDocument> document = makeDocument(60, false);
    auto* view = dynamic_cast<PageView*>(document->display().newView(nullptr, 1, false));
    ASSERT_NE(view, nullptr);
    PageScrollView* scroll = view->pageScrollView();
    ASSERT_TRUE(scroll && scroll->layerPopup() && scroll->visiblePopup());
    // Makes sure text() really translates these keys. Otherwise the two title checks below would
    // pass even if the pop-ups showed the raw keys.
    for (const char* key : {"LayerPages", "VisibleAll"})
        ASSERT_NE(text(key), key);
    EXPECT_EQ(scroll->layerPopup()->itemTitleAtIndex(0), text("LayerPages"));
    EXPECT_EQ(scroll->visiblePopup()->itemTitleAtIndex(0), text("VisibleAll"));
}

TEST_F(Views, AnOpenedDocumentComesBackWhereItWasShown)
{
    std::unique_ptr<LayoutDocument> made = makeDocument(60, false);
    made->display().setStoredZoom(2.0f);
    made->display().setStoredWindowFrame(kit::makeRect(40, 30, 350, 380));
    ASSERT_TRUE(made->saveFile(path("placed.lvb"), false));
    // A document used only to call initFromFile. The document that is read comes back as a new
    // pointer, and the prototype is not it.
    LayoutDocument prototype(delegate_.get());
    LayoutDocument* opened = prototype.file().initFromFile(path("placed.lvb"), true);
    ASSERT_NE(opened, nullptr);
    // Assumes the open made at least one view; front() on an empty list would be undefined.
    DocumentView* view = opened->display().views().front();
    EXPECT_EQ(view->window()->frame(), kit::makeRect(40, 30, 350, 380));
    EXPECT_EQ(view->zoom(), 2.0f);
    // Written back from the view while it shows the document.
    std::unique_ptr<LayoutDocument> again = readDocumentData(bytesOf(*opened));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->display().storedZoom(), 2.0f);
    EXPECT_EQ(again->display().storedWindowFrame(), kit::makeRect(40, 30, 350, 380));
}

// The zoom a window's page is drawn and clicked at: the page's width on
// the screen over its width in points.
float shownZoom(DocumentView* view)
{
    // Returns 0 when the view is not a kit::View, has no document, or the document has no pages,
    // so the float checks fail instead of dereferencing null.
    auto* shown = dynamic_cast<kit::View*>(view);
    LayoutDocument* document = view ? view->document() : nullptr;
    if (!shown || !document || document->pageList().numPages() == 0)
        return 0;
    const kit::Rect page = document->pageList().pageAt(0)->pageRect();
    // Converts the first page's rectangle to window coordinates, since nullptr names the window.
    // For example, a page 612 points wide drawn 306 wide gives 0.5.
    return kit::width(shown->convertRectToView(page, nullptr)) / kit::width(page);
}

// Mended: a new window only recorded the zoom it was to show (the
// preferences', the one a document was kept at, its model window's): its
// page was drawn and clicked at 100 % under rulers and a zoom pop-up at
// the other, and the part of the page a smaller zoom would have shown (a
// footer) could not be reached.
TEST_F(Views, ANewWindowShowsThePageAtTheZoomItNames)
{
    // From the preferences.
    delegate_->preferences()->setZoom(0.5f);
    std::unique_ptr<LayoutDocument> fresh = makeDocument(60, false);
    DocumentView* view = fresh->display().newView(nullptr, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoom(), 0.5f);
    EXPECT_FLOAT_EQ(shownZoom(view), 0.5f);
    // Kept with the document.
    std::unique_ptr<LayoutDocument> made = makeDocument(60, false);
    made->display().setStoredZoom(2.0f);
    made->display().setStoredWindowFrame(kit::makeRect(40, 30, 350, 380));
    ASSERT_TRUE(made->saveFile(path("zoomed.lvb"), false));
    LayoutDocument prototype(delegate_.get());
    LayoutDocument* opened = prototype.file().initFromFile(path("zoomed.lvb"), true);
    ASSERT_NE(opened, nullptr);
    view = opened->display().views().front();
    EXPECT_EQ(view->zoom(), 2.0f);
    EXPECT_FLOAT_EQ(shownZoom(view), 2.0f);
    // A second window of a document shown at 150 %.
    LayoutDocument* document = listed();
    DocumentView* first = document->display().newView(nullptr, 1);
    ASSERT_NE(first, nullptr);
    // zoomTo reports whether the new zoom was taken; the test stops here if it was not.
    ASSERT_TRUE(first->zoomTo(1.5f));
    // With first as the model, the second window copies its zoom instead of the preferences' zoom.
    DocumentView* second = document->display().newView(first, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->zoom(), 1.5f);
    EXPECT_FLOAT_EQ(shownZoom(second), 1.5f);
}

TEST_F(Views, MoreViewsAreNumberedInTheirTitlesAndClosingOneRelabelsTheOther)
{
    LayoutDocument* document = listed();
    document->setFilename("/docs/Report.lvb");
    DocumentView* first = document->display().newView(nullptr, 1);
    ASSERT_NE(first, nullptr);
    DocumentView* second = document->display().newView(first, 1);
    ASSERT_NE(second, nullptr);
    // The second window sits one offset right of the first and one offset lower, by y.
    EXPECT_EQ(second->window()->frame().origin.x,
              first->window()->frame().origin.x + DocumentDisplay::newViewOffset());
    EXPECT_EQ(second->window()->frame().origin.y,
              first->window()->frame().origin.y - DocumentDisplay::newViewOffset());
    // A zero offset would make both position checks pass with the windows stacked on one another.
    EXPECT_GT(DocumentDisplay::newViewOffset(), 0.0f);
    const std::string base = "/docs/Report.lvb * Layvane Document (lvb)";
    // Once a document has two views, each title gets " * ", the translated word for View, and the
    // view's number.
    EXPECT_EQ(first->window()->title(), base + " * " + text("View") + " 1");
    EXPECT_EQ(second->window()->title(), base + " * " + text("View") + " 2");
    // The application's main view when it is one of the document's, else the last.
    EXPECT_EQ(document->display().mainView(), second);
    // Making first the application's main view moves the document's main view to it, even though
    // second was made last.
    delegate_->setMainDocumentView(first);
    EXPECT_EQ(document->display().mainView(), first);

    // Closing a window of two asks nothing.
    edit(*document);
    second->window()->performClose(nullptr);
    EXPECT_TRUE(second->window()->isClosed());
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_EQ(document->display().views(), std::vector<DocumentView*>{first});
    // With one view left, its title drops the number and the suffix.
    EXPECT_EQ(first->window()->title(), base);
    EXPECT_EQ(delegate_->documents(), std::vector<LayoutDocument*>{document});
}

TEST_F(Views, ClosingTheLastWindowClosesTheDocumentAfterAskingAboutChanges)
{
    struct Case {
        bool edited;
        int answer;
        bool closes;
    };
    // Unedited: closes with no alert. Edited with the other answer: stays open. Edited with the
    // alternate answer: closes. In all three cases the file on disk stays byte for byte the same.
    const Case cases[] = {{false, kit::AlertDefaultReturn, true},
                          {true, kit::AlertOtherReturn, false},
                          {true, kit::AlertAlternateReturn, true}};
    for (const Case& c : cases) {
        alerts_->reset();
        delegate_->closed.clear();
        const std::string file = path("last.lvb");
        LayoutDocument* document = savedDocument(file);
        const std::string before = fileBytes(file);
        DocumentView* view = document->display().newView(nullptr, 1);
        ASSERT_NE(view, nullptr);
        kit::Window* window = view->window();
        if (c.edited)
            edit(*document);
        alerts_->pushAnswer(c.answer);
        window->performClose(nullptr);
        EXPECT_EQ(alerts_->shown().size(), c.edited ? 1u : 0u) << c.answer;
        EXPECT_EQ(window->isClosed(), c.closes) << c.answer;
        // The document leaves the delegate's list exactly when its window closes.
        EXPECT_EQ(delegate_->documents().empty(), c.closes) << c.answer;
        EXPECT_TRUE(fileBytes(file) == before) << c.answer;
        if (c.closes) {
            EXPECT_EQ(delegate_->closed.size(), 1u);
            // A closed view no longer points at its document, and the application has no main page
            // view left.
            EXPECT_EQ(view->document(), nullptr);
            EXPECT_EQ(delegate_->mainPageView(), nullptr);
        } else {
            EXPECT_EQ(view->document(), document);
            EXPECT_TRUE(document->isEdited());
            EXPECT_TRUE(window->isDocumentEdited());
            // The kept document is removed by hand so the next case starts with an empty list.
            delegate_->removeDocument(document);
        }
        // Runs the work the close queued before the next case reuses the same file.
        kit::MainQueue::drain();
    }
}

TEST_F(Views, TheCloseCommandAsksAndClosesEveryWindow)
{
    LayoutDocument* document = listed();
    DocumentView* first = document->display().newView(nullptr, 1);
    DocumentView* second = document->display().newView(first, 1);
    ASSERT_TRUE(first && second);
    kit::Window* windows[] = {first->window(), second->window()};
    edit(*document);
    alerts_->pushAnswer(kit::AlertOtherReturn);
    // close returns the document when the answer keeps it open, and nullptr when the document
    // closed.
    EXPECT_EQ(document->close(nullptr), document);
    EXPECT_FALSE(windows[0]->isClosed());
    EXPECT_TRUE(document->isEdited());

    alerts_->pushAnswer(kit::AlertAlternateReturn);
    // One alternate answer closes both windows and the document together.
    EXPECT_EQ(document->close(nullptr), nullptr);
    EXPECT_TRUE(windows[0]->isClosed());
    EXPECT_TRUE(windows[1]->isClosed());
    EXPECT_TRUE(delegate_->documents().empty());
    EXPECT_EQ(delegate_->mainPageView(), nullptr);
    kit::MainQueue::drain();
}

TEST_F(Views, AWindowClosedWhileADocumentIsBeingImportedStays)
{
    LayoutDocument* document = listed();
    DocumentView* view = document->display().newView(nullptr, 1);
    ASSERT_NE(view, nullptr);
    // While text services are dispatching and a file is being opened, removing a view has to ask
    // first.
    document->textServices().setDispatching(true);
    delegate_->setOpeningFile(true);
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    // With the alternate answer, the view is not removed and nullptr comes back.
    EXPECT_EQ(document->display().removeView(view), nullptr);
    EXPECT_TRUE(alerted("CloseDuringLoad"));
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    // The default answer makes removeView throw instead of returning.
    EXPECT_THROW(document->display().removeView(view), kit::Exception);
    delegate_->setOpeningFile(false);
    alerts_->reset();
    // Once no file is being opened, removeView returns nullptr with no alert. The list check at
    // the end shows the view is still kept after all three tries.
    EXPECT_EQ(document->display().removeView(view), nullptr);
    EXPECT_TRUE(alerts_->shown().empty());
    document->textServices().setDispatching(false);
    EXPECT_EQ(document->display().views(), std::vector<DocumentView*>{view});
}

TEST_F(Views, AnEmergencyCloseTakesTheWindowsAndTheListPlaceButNotTheDocument)
{
    LayoutDocument* document = listed();
    DocumentView* view = document->display().newView(nullptr, 1);
    ASSERT_NE(view, nullptr);
    kit::Window* window = view->window();
    edit(*document);
    // Returns nullptr, closes the window and drops the document from the list, all with no alert.
    EXPECT_EQ(document->emergencyClose(nullptr), nullptr);
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(delegate_->documents().empty());
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_TRUE(document->isEdited()); // still there to be asked
    // Runs anything the emergency close queued, while the fixture still holds the document.
    kit::MainQueue::drain();
}

TEST_F(Views, ADelayedCloseHappensLaterWithoutAQuestion)
{
    LayoutDocument* document = listed();
    ASSERT_NE(document->display().newView(nullptr, 1), nullptr);
    edit(*document);
    // The close is queued. The document stays listed until the main queue is drained, and then
    // goes without asking even though it is edited.
    document->delayedCloseAndFree();
    EXPECT_EQ(delegate_->documents().size(), 1u);
    kit::MainQueue::drain();
    EXPECT_TRUE(delegate_->documents().empty());
    EXPECT_TRUE(alerts_->shown().empty());
}

TEST_F(Views, ADocumentMadeInCodeIsSavedReopenedEditedRevertedAndSavedAgain)
{
    const std::string file = path("whole.lvb");
    std::unique_ptr<LayoutDocument> made = makeDocument(1200);
    const std::string madeText = textOf(*made);
    ASSERT_TRUE(made->saveFile(file, false));
    // Frees the made document, so everything below comes from the file alone.
    made.reset();

    LayoutDocument prototype(delegate_.get());
    LayoutDocument* opened = prototype.file().initFromFile(file, true);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(textOf(*opened), madeText);
    edit(*opened, "changed");
    EXPECT_NE(textOf(*opened), madeText);
    // The default answer confirms the revert and drops the edit.
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    ASSERT_TRUE(opened->file().revert(nullptr));
    // The reverted document is taken from the front of the delegate's list, not from opened, so it
    // may be a different object.
    LayoutDocument* reverted = delegate_->documents().front();
    EXPECT_EQ(textOf(*reverted), madeText);
    edit(*reverted, "kept");
    // save writes back to the file it was opened from. The file is then read again to check that
    // the later edit got there.
    ASSERT_TRUE(reverted->save(nullptr));
    EXPECT_FALSE(reverted->isEdited());
    std::unique_ptr<LayoutDocument> read = readDocumentData(fileBytes(file));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(textOf(*read), textOf(*reverted));
    EXPECT_NE(textOf(*read).find("kept"), std::string::npos);
}

} // namespace

namespace {

TEST(ScrollPlaces, AVisibleRectangleOnItsPageAndTheTopOfAPage)
{
    Page page;
    page.setRect(kit::makeRect(50, 900, 612, 792));
    kit::Rect visible = kit::makeRect(80, 1000, 400, 300);
    // Subtracts the page origin: (80 − 50, 1000 − 900) gives (30, 100), and the size stays the
    // same.
    convertVisibleRectToVisiblePage(&page, &visible);
    EXPECT_EQ(visible, kit::makeRect(30, 100, 400, 300));
    // Centred across the page, its top 5 points above the page's.
    getScrollRectForInitialPageRect(page.pageRect(), &visible);
    // x = 50 + (612 − 400) / 2 = 156, and y is 5 less than the page origin's 900.
    EXPECT_EQ(visible, kit::makeRect(50 + (612 - 400) / 2.0f, 895, 400, 300));
}

} // namespace
