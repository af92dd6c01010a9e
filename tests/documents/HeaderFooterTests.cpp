// Headers and footers as a user makes them, in a document window on the
// offscreen screen: Format > Insert rows chosen from the menu bar (the menu
// item, with its tag, sent along the responder chain), clicks and drags on
// the page and keys typed into the window. Where each row's column shows,
// the header typed into, numbered on every page, printed, saved and read
// back; and where the keys land after a press in either layer.

#include "DocumentTestSupport.h"

#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/Event.h"
#include "appkit/EventScript.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/PopUpButton.h"
#include "appkit/PrintOperation.h"
#include "appkit/RunLoop.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "document/Page.h"
#include "core/Pasteboard.h"
#include "foundation/FormatRegistry.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPoint.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "view/PagePrinting.h"
#include "view/PageScrollView.h"
#include "view/PageView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The words of a flow, a space between words, "|" between paragraphs; a
// page number shows as "#".
std::string textOf(const TextFlow* flow)
{
    std::string text;
    if (!flow)
        return text;
    for (const auto& paragraph : flow->paragraphList()) {
        if (!text.empty())
            text += "|";
        std::string line;
        for (int i = 0; i < paragraph->wordCount(); ++i) {
            const TextWord* word = paragraph->wordAtIndex(i);
            if (!word)
                continue;
            const auto* special = dynamic_cast<const TextWordSpecial*>(word);
            if (special && special->wordType() == TextWordPageNumber) {
                line += line.empty() ? "#" : " #";
                continue;
            }
            if (word->isSpecial() || word->length() <= 0)
                continue;
            if (!line.empty())
                line += ' ';
            line.append(word->text(), std::size_t(word->length()));
        }
        text += line;
    }
    return text;
}

class HeaderFooterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Scrivly::initialize();
        TextWord::initialize();
        kit::Font::initialize();
    }

    void SetUp() override
    {
        folder_ = kit::FileManager::uniqueTemporaryPath("headers");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder_));
        std::tie(alerts_, panels_) = scriptTheUserIn(folder_);
        app_.resetForTesting();
        kit::Clock::useVirtualClock();
        delegate_ = std::make_unique<Scrivly>();
        delegate_->preferences()->setNewSmartPunctuation(false);
        // The whole first page in the window, at half size.
        delegate_->preferences()->setWindowFrame(kit::makeRect(0, 0, 900, 1000));
        delegate_->preferences()->setZoom(0.5f);
        app_.setDelegate(delegate_.get());
        app_.setMainMenu(delegate_->makeMainMenu());
    }

    void TearDown() override
    {
        for (LayoutDocument* document : delegate_->documents())
            document->setEdited(false);
        kit::PrintOperation::setPanelRunner(nullptr);
        app_.setMainMenu(nullptr);
        app_.setDelegate(nullptr);
        delegate_.reset();
        app_.resetForTesting();
        kit::setFilePanelHandler(nullptr);
        kit::setAlertHandler(nullptr);
        kit::Clock::useRealClock();
        kit::FileManager::removeFileAtPath(folder_);
    }

    // File > New: the document in its window, key.
    ScrivlyDocument* newDocument()
    {
        auto* document = dynamic_cast<ScrivlyDocument*>(delegate_->new_(true));
        settle();
        return document;
    }

    // Lets the program take what is queued and what that leads to.
    void settle(double seconds = 0.3)
    {
        auto stop = kit::Timer::scheduledTimerWithTimeInterval(seconds, [this](kit::Timer&) { app_.stop(); }, false);
        app_.run();
        stop->invalidate();
    }

    static PageView* viewOf(LayoutDocument& document)
    {
        return dynamic_cast<PageView*>(document.display().mainView());
    }

    // The menu bar's item of that action and tag.
    kit::MenuItem* menuItem(const std::string& action, int tag = 0) const
    {
        std::function<kit::MenuItem*(kit::Menu*)> walk = [&](kit::Menu* menu) -> kit::MenuItem* {
            for (kit::MenuItem* item : menu->itemArray()) {
                if (item->submenu()) {
                    if (kit::MenuItem* found = walk(item->submenu()))
                        return found;
                } else if (item->action() == action && item->tag() == tag) {
                    return item;
                }
            }
            return nullptr;
        };
        return app_.mainMenu() ? walk(app_.mainMenu()) : nullptr;
    }

    // A menu item chosen with the mouse: the screen's menu reports it, and
    // the item goes along the responder chain of the key window.
    void choose(kit::MenuItem* item)
    {
        ASSERT_NE(item, nullptr);
        app_.postEvent(kit::Event::otherEventWithType(kit::EventType::AppKitDefined, {}, 0, kit::Clock::now(), 0,
                                                      kit::MenuItemChosenSubtype, long(item->serial())),
                       false);
        settle();
    }

    // A point of a page, in its window's coordinates.
    static kit::Point inWindow(LayoutDocument& document, int page, float x, float y)
    {
        PageView* view = viewOf(document);
        const kit::Rect rect = document.pageList().pageAt(page)->pageRect();
        return view->convertPointToView(kit::makePoint(rect.origin.x + x, rect.origin.y + y), nullptr);
    }

    void click(LayoutDocument& document, int page, float x, float y)
    {
        const kit::Point at = inWindow(document, page, x, y);
        kit::EventScript(*viewOf(document)->window()).mouseDown(at).mouseUp(at).schedule();
        settle();
    }

    // A press at one point of the page, dragged to another.
    void drag(LayoutDocument& document, int page, kit::Point from, kit::Point to)
    {
        const kit::Point a = inWindow(document, page, from.x, from.y);
        const kit::Point b = inWindow(document, page, to.x, to.y);
        const kit::Point middle = kit::makePoint((a.x + b.x) / 2, (a.y + b.y) / 2);
        kit::EventScript(*viewOf(document)->window())
            .mouseDown(a)
            .after(0.05)
            .mouseDragged(middle)
            .after(0.05)
            .mouseDragged(b)
            .after(0.05)
            .mouseUp(b)
            .schedule();
        settle();
    }

    void type(LayoutDocument& document, const std::u16string& keys)
    {
        kit::EventScript script(*viewOf(document)->window());
        for (char16_t c : keys) {
            const std::u16string one(1, c);
            script.after(0.01).keyDown(one).keyUp(one);
        }
        script.schedule();
        settle(0.3 + 0.01 * double(keys.size()));
    }

    // The main text typed at once, as the program lays it out: many pages
    // without a key for each letter.
    static void fillMainText(ScrivlyDocument& document, const std::string& text)
    {
        TextFlow* flow = document.mainTextItemForPage(document.pageList().pageAt(0))->flow();
        kit::Font* font = kit::Font::fontWithName("Times-Roman", 12);
        for (const auto& paragraph : flow->paragraphList())
            paragraph->paragraphStyle()->setFont(font);
        auto typing = std::make_unique<StyleChar>();
        typing->setFont(font);
        flow->setCharStyle(std::move(typing));
        for (char c : text)
            flow->currentParagraph()->addByte(static_cast<unsigned char>(c));
        flow->recomputeAll();
        flow->completeLayout();
    }

    static TextFlow* mainFlow(ScrivlyDocument& document)
    {
        return document.mainTextItemForPage(document.pageList().pageAt(0))->flow();
    }

    // The column of the document's last header or footer marker.
    static TextItem* lastColumn(LayoutDocument& document, bool header)
    {
        const std::vector<TextWordSpecial*>& markers =
            header ? document.masters().headers() : document.masters().footers();
        return markers.empty() ? nullptr : dynamic_cast<TextItem*>(markers.back()->objectReference());
    }

    std::string folder_;
    kit::Application& app_ = kit::Application::sharedApplication();
    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    std::shared_ptr<kit::ScriptedFilePanelHandler> panels_;
    std::unique_ptr<Scrivly> delegate_;
};

// Each Insert row makes a column that shows on the pages its title names,
// found for those pages and no other.
TEST_F(HeaderFooterTest, EachInsertRowPlacesItsColumnOnThePagesItNames)
{
    const struct Case {
        const char* row;
        const char* action;
        int tag;
        bool header;
        bool shown[4];
    } cases[] = {
        {"Header", "insertHeader:", 3, true, {true, true, true, true}},
        {"Header on Odd Pages", "insertHeader:", 2, true, {true, false, true, false}},
        {"Header on Even Pages", "insertHeader:", 1, true, {false, true, false, true}},
        {"Footer", "insertFooter:", 3, false, {true, true, true, true}},
        {"Footer on Odd Pages", "insertFooter:", 2, false, {true, false, true, false}},
        {"Footer on Even Pages", "insertFooter:", 1, false, {false, true, false, true}},
    };
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += "words ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ScrivlyDocument* document = newDocument();
        ASSERT_NE(document, nullptr);
        fillMainText(*document, text);
        ASSERT_GE(document->pageList().numPages(), 4);
        // The caret at the start of the text.
        click(*document, 0, 73, 78);
        ASSERT_TRUE(viewOf(*document)->isEditing());
        kit::MenuItem* item = menuItem(c.action, c.tag);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->title(), c.row);
        choose(item);
        TextItem* column = lastColumn(*document, c.header);
        ASSERT_NE(column, nullptr);
        for (int n = 1; n <= 4; ++n) {
            Item* found = c.header ? document->masters().headerItemForPageNumber(n)
                                   : document->masters().footerItemForPageNumber(n);
            EXPECT_EQ(found == column, c.shown[n - 1]) << "page " << n;
            EXPECT_EQ(column->canAppearOnPageNumber(n, DocumentPages::PagesLayer), c.shown[n - 1]) << "page " << n;
        }
        document->setEdited(false);
        document->close(nullptr);
        settle();
    }
}

// Insert > Header, a click in the header band, a title and Insert > Page
// Number typed there, the main text run over three pages: every page shows
// the header with its own number, on the screen's pages, in the printed
// PostScript and once the document is read back.
TEST_F(HeaderFooterTest, AHeaderTypedIntoIsNumberedOnEveryPagePrintedAndKept)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    PageView* view = viewOf(*document);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(app_.keyWindow(), view->window());
    type(*document, u"Body");
    choose(menuItem("insertHeader:", 3));
    TextItem* header = lastColumn(*document, true);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(document->masters().headerItemForPageNumber(1), header);

    // The header band of the first page, away from the text.
    click(*document, 0, 300, 50);
    ASSERT_TRUE(view->isEditing());
    ASSERT_EQ(document->selection().activeTextItem(), header);
    type(*document, u"Minutes page ");
    choose(menuItem("insertPageNumber:"));
    EXPECT_EQ(textOf(header->flow()), "Minutes page #");
    EXPECT_EQ(textOf(mainFlow(*document)), "Body");

    // Back in the main text, after "Body": empty lines until three pages.
    click(*document, 0, 300, 78);
    ASSERT_EQ(document->selection().activeTextItem(), document->mainTextItemForPage(document->pageList().pageAt(0)));
    type(*document, std::u16string(120, u'\r'));
    mainFlow(*document)->completeLayout();
    const int pages = document->pageList().numPages();
    ASSERT_GE(pages, 3);
    for (int n = 1; n <= pages; ++n)
        EXPECT_EQ(document->masters().headerItemForPageNumber(n), header) << "page " << n;

    // Printed: each page's header carries its number.
    const std::string out = folder_ + "/printed.ps";
    kit::PrintOperation::setPanelRunner([out](kit::PrintOperation& op) {
        op.printInfo().setSavePath(out);
        return true;
    });
    choose(menuItem("printDocument:"));
    ASSERT_TRUE(view->printing().printer().lastPrintSuccessful()) << view->printing().printer().lastPrintError();
    const std::string ps = kit::FileManager::regularFileContentsAtPath(out).value_or("");
    for (int n = 1; n <= pages; ++n) {
        const std::size_t from = ps.find("\n%%Page: " + std::to_string(n) + " ");
        ASSERT_NE(from, std::string::npos) << "page " << n;
        const std::size_t to = ps.find("\n%%Page: ", from + 1);
        const std::string page = ps.substr(from, to == std::string::npos ? std::string::npos : to - from);
        EXPECT_NE(page.find("(Minutes"), std::string::npos) << "page " << n;
        EXPECT_NE(page.find("(" + std::to_string(n) + ")"), std::string::npos) << "page " << n;
    }

    // Saved and read back: the header and its number are there again.
    const std::string saved = folder_ + "/minutes.syb";
    ASSERT_TRUE(document->saveFile(saved, false));
    document->close(nullptr);
    settle();
    delegate_->applicationOpenFile(saved);
    settle();
    ScrivlyDocument* read = nullptr;
    for (LayoutDocument* open : delegate_->documents())
        if (open->filename() == saved)
            read = dynamic_cast<ScrivlyDocument*>(open);
    ASSERT_NE(read, nullptr);
    TextItem* again = lastColumn(*read, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textOf(again->flow()), "Minutes page #");
    EXPECT_EQ(read->pageList().numPages(), pages);
    for (int n = 1; n <= pages; ++n)
        EXPECT_EQ(read->masters().headerItemForPageNumber(n), again) << "page " << n;
}

// Where the keys go after a press on the page: into the column the caret
// shows in, or, with no caret shown, nowhere and with a beep.
TEST_F(HeaderFooterTest, KeysGoWhereTheCaretIsShownOrNowhere)
{
    enum class Press { Click, Drag, Escape };
    enum class Lands { Main, Header, Nowhere };
    const struct Case {
        const char* name;
        bool withHeader;
        int layerTag;      // the layer popup's tag: 1 pages, 0 master
        int visibilityTag; // the visibility popup's: 0 all, 1 this layer
        Press press;
        kit::Point from, to; // page points
        Lands lands;
        bool pressFirst = false; // the press before the popups are chosen
        bool typedFirst = true;  // text typed before, so that a flow was edited last
    } cases[] = {
        {"pages layer, a click on the header", true, 1, 0, Press::Click, {300, 50}, {300, 50}, Lands::Header},
        {"pages layer, a drag in the empty header band", false, 1, 0, Press::Drag, {200, 40}, {260, 60},
         Lands::Main},
        {"master layer, a click on the header", true, 0, 0, Press::Click, {300, 50}, {300, 50}, Lands::Header},
        {"master layer, a drag in the empty header band", false, 0, 0, Press::Drag, {200, 40}, {260, 60},
         Lands::Nowhere},
        {"master layer, a drag in the margin beside the text", false, 0, 0, Press::Drag, {20, 100}, {60, 160},
         Lands::Nowhere},
        {"master layer, a drag in the header band of a page with a header", true, 0, 0, Press::Drag, {20, 40},
         {60, 60}, Lands::Header},
        {"master layer, Escape", false, 0, 0, Press::Escape, {}, {}, Lands::Nowhere},
        {"master layer, Escape before anything was typed", false, 0, 0, Press::Escape, {}, {}, Lands::Nowhere,
         false, false},
        {"pages layer showing only itself, a click on the header", true, 1, 1, Press::Click, {300, 50}, {300, 50},
         Lands::Nowhere},
        {"the header clicked, then the pages layer shown alone", true, 1, 1, Press::Click, {300, 50}, {300, 50},
         Lands::Nowhere, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrivlyDocument* document = newDocument();
        ASSERT_NE(document, nullptr);
        PageView* view = viewOf(*document);
        if (c.typedFirst)
            type(*document, u"The association's meeting");
        TextItem* header = nullptr;
        if (c.withHeader) {
            choose(menuItem("insertHeader:", 3));
            header = lastColumn(*document, true);
            ASSERT_NE(header, nullptr);
        }
        PageScrollView* scroll = view->pageScrollView();
        ASSERT_NE(scroll, nullptr);
        const auto choosePopups = [&] {
            scroll->visiblePopup()->selectItemWithTag(c.visibilityTag);
            scroll->visibilityAction(scroll->visiblePopup());
            scroll->layerPopup()->selectItemWithTag(c.layerTag);
            scroll->layerAction(scroll->layerPopup());
            settle();
        };
        if (!c.pressFirst)
            choosePopups();

        const std::string mainBefore = textOf(mainFlow(*document));
        const int beeps = alerts_->beeps();
        switch (c.press) {
        case Press::Click:
            click(*document, 0, c.from.x, c.from.y);
            break;
        case Press::Drag:
            drag(*document, 0, c.from, c.to);
            break;
        case Press::Escape:
            view->endEditingIfNeeded();
            type(*document, u"\x1b");
            break;
        }
        if (c.pressFirst)
            choosePopups();
        ASSERT_EQ(document->pageList().getEditingLayer(), c.layerTag == 0 ? 2 : 1);
        type(*document, u"Q");
        const bool inMain = textOf(mainFlow(*document)).find('Q') != std::string::npos;
        const bool inHeader = header && textOf(header->flow()).find('Q') != std::string::npos;
        EXPECT_EQ(inMain, c.lands == Lands::Main) << textOf(mainFlow(*document));
        EXPECT_EQ(inHeader, c.lands == Lands::Header);
        if (c.lands == Lands::Nowhere) {
            EXPECT_EQ(textOf(mainFlow(*document)), mainBefore);
            EXPECT_FALSE(view->isEditing());
            EXPECT_GT(alerts_->beeps(), beeps);
        } else {
            EXPECT_TRUE(view->isEditing());
        }
        document->setEdited(false);
        document->close(nullptr);
        settle();
    }
}


// Mended: the keys typed right after Format > Insert > Header, Footer or
// Header on Odd Pages went into the main text, into the word the caret was
// in ("paraHEADgraph"), and the new header stayed empty. They go into the
// new column, shown on the first page that shows it; a header of even pages
// in a document of one page shows nowhere, and the keys go nowhere. The
// main text keeps its words as they were, the marker before the word.
TEST_F(HeaderFooterTest, KeysTypedRightAfterInsertingAHeaderOrFooterGoIntoIt)
{
    const struct Case {
        const char* row;
        const char* action;
        int tag;
        bool header;
        bool shown; // some page of the one-page document shows it
    } cases[] = {
        {"Header", "insertHeader:", 3, true, true},
        {"Header on Odd Pages", "insertHeader:", 2, true, true},
        {"Header on Even Pages", "insertHeader:", 1, true, false},
        {"Footer", "insertFooter:", 3, false, true},
        {"Footer on Odd Pages", "insertFooter:", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ScrivlyDocument* document = newDocument();
        ASSERT_NE(document, nullptr);
        type(*document, u"First paragraph");
        // The caret in "para|graph".
        type(*document, std::u16string(5, char16_t(0xF702)));
        TextFlow* flow = mainFlow(*document);
        textPoint caret{};
        flow->getCurrentTextPoint(&caret);
        ASSERT_EQ(caret.word, 1);
        ASSERT_EQ(caret.letter, 4);
        kit::MenuItem* item = menuItem(c.action, c.tag);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->title(), c.row);
        choose(item);
        TextItem* column = lastColumn(*document, c.header);
        ASSERT_NE(column, nullptr);
        const int beeps = alerts_->beeps();
        type(*document, u"HEAD");
        EXPECT_EQ(textOf(column->flow()), c.shown ? "HEAD" : "");
        if (!c.shown) {
            EXPECT_GT(alerts_->beeps(), beeps);
        }
        // The words of the main text, the marker before the second.
        std::vector<std::string> words;
        const TextParagraph* paragraph = flow->paragraphAtIndex(0);
        ASSERT_NE(paragraph, nullptr);
        for (int i = 0; i < paragraph->wordCount(); ++i) {
            const TextWord* word = paragraph->wordAtIndex(i);
            const auto* special = dynamic_cast<const TextWordSpecial*>(word);
            if (special && special->wordType() != TextWordParagraphEnd)
                words.push_back("<" + std::to_string(special->wordType()) + ">");
            else if (!word->isSpecial())
                words.emplace_back(word->text(), std::size_t(word->length()));
        }
        const std::string marker = c.header ? "<102>" : "<103>";
        EXPECT_EQ(words, (std::vector<std::string>{"First", marker, "paragraph"}));
        document->setEdited(false);
        document->close(nullptr);
        settle();
    }
}

// Mended: with the whole text selected, a footer's marker in it, Ctrl+End
// or Ctrl+Home asked whether to delete the footer from every page (OK the
// default): moving the caret deletes nothing, and asks nothing.
TEST_F(HeaderFooterTest, MovingTheCaretFromASelectionHoldingAFooterAsksNothing)
{
    const struct Case {
        const char* name;
        char16_t key;
        unsigned flags;
        bool atEnd;
    } cases[] = {
        {"Ctrl+End", char16_t(0xF72B), kit::ControlKeyMask, true},
        {"Ctrl+Home", char16_t(0xF729), kit::ControlKeyMask, false},
        {"Right", char16_t(0xF703), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrivlyDocument* document = newDocument();
        ASSERT_NE(document, nullptr);
        type(*document, u"Body text\rSecond");
        choose(menuItem("insertFooter:", 3));
        TextItem* footer = lastColumn(*document, false);
        ASSERT_NE(footer, nullptr);
        click(*document, 0, 300, 78);
        ASSERT_NE(document->selection().activeTextItem(), footer);
        choose(menuItem("selectAll:"));
        TextFlow* flow = mainFlow(*document);
        ASSERT_NE(flow->textSelection(), nullptr);
        alerts_->reset();
        kit::EventScript(*viewOf(*document)->window())
            .keyDown(std::u16string(1, c.key), c.flags)
            .keyUp(std::u16string(1, c.key), c.flags)
            .schedule();
        settle();
        EXPECT_TRUE(alerts_->shown().empty()) << alerts_->shown().front().message;
        EXPECT_EQ(flow->textSelection(), nullptr);
        EXPECT_EQ(textOf(flow), "Body text|Second");
        ASSERT_EQ(document->masters().footers().size(), 1u);
        EXPECT_EQ(document->masters().footerItemForPageNumber(1), footer);
        textPoint caret{}, end{};
        flow->getCurrentTextPoint(&caret);
        if (c.atEnd)
            flow->lastTextPoint(&end);
        else
            flow->firstTextPoint(&end);
        EXPECT_TRUE(EqualTextPoints(&caret, &end)) << caret.paragraph << "/" << caret.word << "/" << caret.letter;
        document->setEdited(false);
        document->close(nullptr);
        settle();
    }
}

// A header whose marker leaves the text and comes back, by each road a user
// has, brings its column back with what was typed into it: on the pages
// after the marker, printed from the saved file once it is opened again.
TEST_F(HeaderFooterTest, AMarkerThatComesBackBringsItsHeaderAndItsText)
{
    enum class Road { DeleteThenUndelete, CutThenPasteOnTheNextPage, AFailedPasteOverIt, CopiedToAnotherDocument };
    const struct Case {
        const char* name;
        Road road;
        int firstPageShown; // the first page that shows the header
    } cases[] = {
        {"deleted, then Undelete", Road::DeleteThenUndelete, 1},
        {"cut, then pasted on the next page", Road::CutThenPasteOnTheNextPage, 2},
        {"a paste over it that fails", Road::AFailedPasteOverIt, 1},
        {"copied into another document", Road::CopiedToAnotherDocument, 1},
    };
    // RTF read by a reader that always fails, as one that runs out of
    // memory does.
    FormatRegistry& formats = delegate_->formatRegistry();
    while (const Format* reader = formats.formatForPboardType(kit::RTFPboardType))
        formats.removeFormat(std::string(reader->name));
    Format unreadable;
    unreadable.name = "Unreadable RTF";
    unreadable.pboardTypes = {kit::RTFPboardType};
    unreadable.read = [](FormatTarget&, const std::string&, const std::shared_ptr<const std::string>&, bool*) {
        return false;
    };
    formats.addFormat(unreadable);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "Body" with the header's marker before it, the header typed into,
        // and "Later" on the second page.
        ScrivlyDocument* document = newDocument();
        ASSERT_NE(document, nullptr);
        type(*document, u"Body");
        choose(menuItem("insertHeader:", 3));
        ASSERT_NE(lastColumn(*document, true), nullptr);
        click(*document, 0, 300, 50);
        ASSERT_EQ(document->selection().activeTextItem(), lastColumn(*document, true));
        type(*document, u"Minutes");
        click(*document, 0, 300, 78);
        type(*document, std::u16string(70, u'\r') + u"Later");
        TextFlow* flow = mainFlow(*document);
        flow->completeLayout();
        ASSERT_GE(document->pageList().numPages(), 2);
        const int later = flow->paragraphCount() - 1;
        ASSERT_EQ(textOf(flow).substr(0, 5), "Body|");

        // The first paragraph, marker and break, selected.
        const auto selectFirstParagraph = [&](TextFlow* in) {
            textPoint from{0, 0, 0}, to{};
            in->paragraphAtIndex(0)->lastTextPoint(&to);
            to.paragraph = 0;
            ASSERT_TRUE(in->selectBetween(&from, &to, true));
        };
        const auto caretAtParagraph = [&](TextFlow* in, int paragraph) {
            const textPoint at{paragraph, 0, 0};
            in->removeSelection();
            in->setCurrentPoint(&at);
        };
        ScrivlyDocument* shown = document;
        alerts_->reset();
        switch (c.road) {
        case Road::DeleteThenUndelete:
            selectFirstParagraph(flow);
            choose(menuItem("delete:"));
            ASSERT_TRUE(document->masters().headers().empty());
            EXPECT_EQ(document->masters().headerItemForPageNumber(1), nullptr);
            choose(menuItem("undo:"));
            break;
        case Road::CutThenPasteOnTheNextPage:
            selectFirstParagraph(flow);
            choose(menuItem("cut:"));
            ASSERT_TRUE(document->masters().headers().empty());
            caretAtParagraph(flow, later - 1);
            choose(menuItem("paste:"));
            break;
        case Road::AFailedPasteOverIt: {
            kit::Pasteboard& general = kit::Pasteboard::generalPasteboard();
            general.declareTypes({kit::RTFPboardType}, nullptr);
            general.setData("{\\rtf1 unreadable}", kit::RTFPboardType);
            selectFirstParagraph(flow);
            choose(menuItem("paste:"));
            break;
        }
        case Road::CopiedToAnotherDocument: {
            selectFirstParagraph(flow);
            choose(menuItem("copy:"));
            shown = newDocument();
            ASSERT_NE(shown, nullptr);
            type(*shown, u"Other");
            caretAtParagraph(mainFlow(*shown), 0);
            choose(menuItem("paste:"));
            break;
        }
        }
        // The delete and the cut asked first.
        if (c.road != Road::CopiedToAnotherDocument) {
            ASSERT_FALSE(alerts_->shown().empty());
            EXPECT_EQ(alerts_->shown()[0].message, delegate_->valueForStringKey("ConfirmDeleteHeaderFooter"));
        }

        const auto expectHeaderShown = [&](ScrivlyDocument& in, const char* when) {
            SCOPED_TRACE(when);
            ASSERT_EQ(in.masters().headers().size(), 1u);
            TextItem* column = lastColumn(in, true);
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(textOf(column->flow()), "Minutes");
            EXPECT_NE(std::find_if(in.masters().masterItems().begin(), in.masters().masterItems().end(),
                                   [&](const auto& item) { return item.get() == column; }),
                      in.masters().masterItems().end());
            mainFlow(in)->completeLayout();
            for (int n = 1; n <= in.pageList().numPages(); ++n)
                EXPECT_EQ(in.masters().headerItemForPageNumber(n) == column, n >= c.firstPageShown) << "page " << n;
        };
        expectHeaderShown(*shown, "back in the text");

        const std::string saved = folder_ + "/came-back.syb";
        ASSERT_TRUE(shown->saveFile(saved, false));
        for (LayoutDocument* open : std::vector<LayoutDocument*>(delegate_->documents())) {
            open->setEdited(false);
            open->close(nullptr);
        }
        settle();
        delegate_->applicationOpenFile(saved);
        settle();
        ASSERT_EQ(delegate_->documents().size(), 1u);
        auto* read = dynamic_cast<ScrivlyDocument*>(delegate_->documents().front());
        ASSERT_NE(read, nullptr);
        expectHeaderShown(*read, "saved and opened again");
        read->close(nullptr);
        settle();
        kit::FileManager::removeFileAtPath(saved);
    }
}

// Mended: the window showed its page at 100 % while its zoom said 50 %, and
// a click in the footer band (below what the window showed) went to the
// main text, whatever the footer's row; the header band, in sight, took its
// clicks. Each footer row's column now takes the click on the first page
// it shows on, brought into the window as the page buttons bring it.
TEST_F(HeaderFooterTest, EachFooterRowsColumnTakesAClickInTheFooterBand)
{
    const struct Case {
        const char* row;
        int tag;
        int page; // the first page the footer shows on
    } cases[] = {{"Footer", 3, 0}, {"Footer on Odd Pages", 2, 0}, {"Footer on Even Pages", 1, 1}};
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "words ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ScrivlyDocument* document = newDocument();
        ASSERT_NE(document, nullptr);
        fillMainText(*document, text);
        ASSERT_GE(document->pageList().numPages(), 2);
        click(*document, 0, 73, 78);
        ASSERT_TRUE(viewOf(*document)->isEditing());
        kit::MenuItem* item = menuItem("insertFooter:", c.tag);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->title(), c.row);
        choose(item);
        TextItem* footer = lastColumn(*document, false);
        ASSERT_NE(footer, nullptr);
        PageView* view = viewOf(*document);
        view->scrollRectToVisible(view->scrollRectForPage(document->pageList().pageAt(c.page)));
        settle();
        // The middle of the footer band, well below the main text.
        click(*document, c.page, 300, 740);
        EXPECT_EQ(document->selection().activeTextItem(), footer);
        type(*document, u"Q");
        EXPECT_EQ(textOf(footer->flow()), "Q");
        EXPECT_EQ(textOf(mainFlow(*document)).find('Q'), std::string::npos) << "the key went to the main text";
        document->setEdited(false);
        document->close(nullptr);
        settle();
    }
}

} // namespace
