// The word processor's windows switched at random, as a user switches them:
// clicks on pages and on title bars, keys typed (the desktop hands them to
// whichever window it thinks active), panels opened, used and closed,
// documents made, opened by a second launch and closed, and Save by its key.
// After every step the document the commands reach is the one whose window
// the user works in: the key window's (the main window's while a panel is
// key), the menus act on it, what is typed lands in it and Save writes it
// and nothing else. Besides: the font menu's Bold reaches the selected text.
//
// SCRIVLY_WINDOW_SEQUENCE_SEEDS sets how many seeds run (default 30: a seed
// takes seconds under the sanitizers),
// SCRIVLY_WINDOW_SEQUENCE_SEED the first one. A failing sequence is shrunk
// to its shortest form that fails the same way, which the failure prints; with
// SCRIVLY_WINDOW_SEQUENCE_SURVEY set each failing seed is one line, unshrunk,
// and the seeds go on.

#include "DocumentTestSupport.h"

#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "document/DataLink.h"
#include "document/DocumentLinks.h"
#include "document/DocumentMasters.h"
#include "document/DocumentPanels.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "graphics/BitmapImageRep.h"
#include "core/Pasteboard.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "panels/PanelFind.h"
#include "panels/PanelInterfaceFiles.h"
#include "panels/PanelMoveBy.h"
#include "panels/PanelPages.h"
#include "panels/ScrivlyPageLayoutAccessory.h"
#include "text/TextWordSpecial.h"
#include "appkit/CellMatrix.h"
#include "appkit/PageLayout.h"
#include "view/ThumbView.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/Clock.h"
#include "appkit/Event.h"
#include "appkit/EventScript.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/FontPanel.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/Panel.h"
#include "appkit/PopUpButton.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "document/LayoutDocument.h"
#include "foundation/PboardTypes.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPoint.h"
#include "text/TextWord.h"
#include "view/PageView.h"
#include "view/PageWindowDelegate.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Op {
    ClickPage,       // a click on the page of a document window
    ClickTitleBar,   // the desktop activates a window (document or panel)
    Type,            // a key, handed by the desktop to some window
    Save,            // Command-S
    ZoomPanel,       // Command-= runs the zoom panel; Escape closes it
    TabsPanel,       // Format > Text > Tabs...
    FontPanel,       // Command-T
    ClickPanelField, // a click in a panel's text field (it takes the keys)
    ClickPanelButton,// a click on a panel's button (it leaves them)
    ClosePanel,      // a panel's close box
    NewDocument,     // Command-N
    SecondLaunch,    // a second launch hands a file over
    CloseDocument,   // Command-W (an edited document is closed unsaved)
    PastePicture,    // another program's picture pasted with Command-V
    Group,           // pictures clicked, Arrange > Group (a group: Ungroup)
    MoveBy,          // a picture clicked, Arrange > Move By... and OK
    Header,          // Format > Insert > Header or Footer in the main text
    HeaderText,      // a click on a header or footer, a key, Insert > Page Number
    ReplaceAll,      // Edit > Find..., Replace All with nothing
    CopyPicture,     // a picture clicked, Command-C
    PasteAndLink,    // Edit > Paste and Link
    PageEdit,        // View > Pages...: Add or Delete
    UndoRedo,        // Command-Z or Shift-Command-Z
    Margins,         // Document > Page Layout... by its key, a margin typed, OK
    Flip,            // a picture clicked, Arrange > Flip Horizontally (Vertically)
    PasteCopy,       // Command-V of the items a Command-C copied
};

const char* nameOf(Op op)
{
    switch (op) {
    case Op::ClickPage: return "click page";
    case Op::ClickTitleBar: return "click title bar";
    case Op::Type: return "type";
    case Op::Save: return "save";
    case Op::ZoomPanel: return "zoom panel";
    case Op::TabsPanel: return "tabs panel";
    case Op::FontPanel: return "font panel";
    case Op::ClickPanelField: return "click panel field";
    case Op::ClickPanelButton: return "click panel button";
    case Op::ClosePanel: return "close panel";
    case Op::NewDocument: return "new document";
    case Op::SecondLaunch: return "second launch";
    case Op::CloseDocument: return "close document";
    case Op::PastePicture: return "paste picture";
    case Op::Group: return "group";
    case Op::MoveBy: return "move by";
    case Op::Header: return "header";
    case Op::HeaderText: return "header text";
    case Op::ReplaceAll: return "replace all";
    case Op::CopyPicture: return "copy picture";
    case Op::PasteAndLink: return "paste and link";
    case Op::PageEdit: return "page edit";
    case Op::UndoRedo: return "undo or redo";
    case Op::Margins: return "margins";
    case Op::Flip: return "flip";
    case Op::PasteCopy: return "paste copy";
    }
    return "?";
}

// One step: the operation and a number that picks what it works on.
struct Step {
    Op op;
    unsigned pick;
};

std::string describe(const std::vector<Step>& steps)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < steps.size(); ++i)
        out << "  " << i + 1 << ". " << nameOf(steps[i].op) << " (" << steps[i].pick << ")\n";
    return out.str();
}

std::vector<Step> randomSteps(unsigned seed, int count)
{
    std::mt19937 random(seed);
    // Weighted: what users do most comes most.
    const std::vector<std::pair<Op, int>> weights = {
        {Op::ClickPage, 6},  {Op::ClickTitleBar, 5},   {Op::Type, 7},         {Op::Save, 3},
        {Op::ZoomPanel, 1},  {Op::TabsPanel, 1},       {Op::FontPanel, 1},    {Op::ClickPanelField, 2},
        {Op::ClickPanelButton, 2}, {Op::ClosePanel, 2}, {Op::NewDocument, 1}, {Op::SecondLaunch, 2},
        {Op::CloseDocument, 1},
        {Op::PastePicture, 2}, {Op::Group, 2},      {Op::MoveBy, 1},       {Op::Header, 1},
        {Op::HeaderText, 2},   {Op::ReplaceAll, 2}, {Op::CopyPicture, 2},  {Op::PasteAndLink, 2},
        {Op::PageEdit, 2},     {Op::UndoRedo, 2},   {Op::Margins, 1},      {Op::Flip, 2},
        {Op::PasteCopy, 2},
    };
    int total = 0;
    for (const auto& w : weights)
        total += w.second;
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        int r = int(random() % unsigned(total));
        Op op = weights.front().first;
        for (const auto& w : weights) {
            if (r < w.second) {
                op = w.first;
                break;
            }
            r -= w.second;
        }
        steps.push_back({op, unsigned(random())});
    }
    return steps;
}

std::vector<kit::Window*> visibleWindows()
{
    std::vector<kit::Window*> shown;
    for (kit::Window* w : kit::Application::sharedApplication().windows())
        if (w->isVisible() && !w->isClosed())
            shown.push_back(w);
    return shown;
}

// The first view of the tree (depth first) that the test asks for.
kit::View* findView(kit::View* view, const std::function<bool(kit::View*)>& wanted)
{
    if (!view)
        return nullptr;
    if (wanted(view))
        return view;
    for (const auto& sub : view->subviews())
        if (kit::View* found = findView(sub.get(), wanted))
            return found;
    return nullptr;
}

// The letters a document holds.
std::size_t lettersOf(const LayoutDocument& document)
{
    std::size_t letters = 0;
    for (TextFlow* flow : document.flows())
        for (const auto& paragraph : flow->paragraphList())
            for (int i = 0; i < paragraph->wordCount(); ++i)
                if (const TextWord* word = paragraph->wordAtIndex(i); word && !word->isSpecial())
                    letters += std::size_t(std::max(0, int(word->length())));
    return letters;
}

// One run of a sequence on a fresh program: the delegate with its menus,
// documents in windows on the offscreen screen, scripted alerts and file
// panels, the virtual clock.
class Session {
public:
    explicit Session(const std::string& folder) : folder_(folder)
    {
        kit::FileManager::removeFileAtPath(folder_);
        kit::FileManager::createDirectoryAtPath(folder_);
        std::tie(alerts_, panels_) = scriptTheUserIn(folder_);
        app_.resetForTesting();
        kit::Clock::useVirtualClock();
        delegate_ = std::make_unique<Scrivly>();
        delegate_->preferences()->setNewSmartPunctuation(false);
        app_.setDelegate(delegate_.get());
        app_.setMainMenu(delegate_->makeMainMenu());
        // Two documents on disk, opened as a launch opens its files.
        for (const char* name : {"first.syb", "second.syb"}) {
            LayoutDocument* made = delegate_->new_(true);
            if (made && made->saveFile(folder_ + "/" + name, false))
                files_.push_back(folder_ + "/" + name);
            if (made)
                made->close(nullptr);
        }
        for (const std::string& file : files_)
            delegate_->applicationOpenFile(file);
        settle();
    }

    ~Session()
    {
        if (kit::FontPanel* fonts = kit::FontPanel::sharedFontPanel(false))
            fonts->orderOut(nullptr);
        app_.setMainMenu(nullptr);
        app_.setDelegate(nullptr);
        delegate_.reset();
        app_.resetForTesting();
        kit::setFilePanelHandler(nullptr);
        kit::setAlertHandler(nullptr);
        kit::Clock::useRealClock();
        kit::FileManager::removeFileAtPath(folder_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Carries the steps out; the first broken promise, or nothing.
    std::optional<std::string> play(const std::vector<Step>& steps)
    {
        if (files_.size() != 2 || delegate_->documents().size() != 2)
            return "the two documents did not open";
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::optional<std::string> broken = step(steps[i]);
            if (!broken)
                broken = check();
            if (!broken)
                broken = objectLinksHold();
            if (broken)
                return "after step " + std::to_string(i + 1) + " (" + nameOf(steps[i].op) + "): " + *broken;
        }
        return std::nullopt;
    }

    // Format > Font > Bold on typed text, by its key: the item is enabled
    // while text is edited and makes every selected letter bold.
    std::optional<std::string> boldTypedText()
    {
        kit::Window* window = documentWindows().empty() ? nullptr : documentWindows().front();
        LayoutDocument* document = documentOf(window);
        if (!document)
            return std::string("no document window");
        clickAt(*window, kit::makePoint(300, 450));
        for (int i = 0; i < 3; ++i) {
            kit::EventScript(*window).keyDown(u"k").keyUp(u"k").schedule();
            settle();
        }
        commandKey(u"a");
        kit::MenuItem* bold = nullptr;
        std::function<void(kit::Menu*)> walk = [&](kit::Menu* menu) {
            for (kit::MenuItem* item : menu->itemArray()) {
                if (item->submenu())
                    walk(item->submenu());
                else if (item->action() == "addFontTrait:" && item->tag() == kit::BoldFontMask)
                    bold = item;
            }
        };
        walk(app_.mainMenu());
        if (!bold)
            return std::string("no Bold in the menus");
        bold->menu()->validateItem(bold);
        if (!bold->isEnabled())
            return std::string("Bold is disabled while text is selected");
        commandKey(u"b");
        std::size_t letters = 0;
        for (TextFlow* flow : document->flows()) {
            for (int p = 0; p < int(flow->paragraphList().size()); ++p) {
                const TextParagraph* paragraph = flow->paragraphList()[std::size_t(p)].get();
                for (int w = 0; w < paragraph->wordCount(); ++w) {
                    const TextWord* word = paragraph->wordAtIndex(w);
                    if (!word || word->isSpecial())
                        continue;
                    for (int l = 0; l < int(word->length()); ++l) {
                        textPoint at{p, w, l};
                        const StyleChar* style = flow->styleCharAt(&at);
                        const std::string name = style && style->font() ? style->font()->fontName() : "none";
                        if (name.find("Bold") == std::string::npos)
                            return "a selected letter stayed in " + name;
                        ++letters;
                    }
                }
            }
        }
        if (letters < 3)
            return "the typed letters are not in the document (" + std::to_string(letters) + ")";
        return std::nullopt;
    }

    // The font panel shows the face of the text the caret moves into, by
    // the arrow keys and by a click, without being brought up again.
    std::optional<std::string> fontPanelFollowsTheCaret()
    {
        kit::Window* window = documentWindows().empty() ? nullptr : documentWindows().front();
        if (!documentOf(window))
            return std::string("no document window");
        clickAt(*window, kit::makePoint(300, 450));
        auto type = [&](const std::u16string& keys, unsigned flags = 0) {
            for (char16_t key : keys) {
                const std::u16string one(1, key);
                kit::EventScript(*window).keyDown(one, flags).keyUp(one, flags).schedule();
                settle();
            }
        };
        type(u"kkk mmm");
        // "mmm" in bold.
        type(std::u16string(3, char16_t(kit::LeftArrowFunctionKey)), kit::ShiftKeyMask);
        commandKey(u"b");
        type(std::u16string(1, char16_t(kit::RightArrowFunctionKey)));
        commandKey(u"t");
        kit::FontPanel* panel = kit::FontPanel::sharedFontPanel(false);
        if (!panel || !panel->isVisible())
            return std::string("no font panel");
        auto bold = [&] { return panel->panelFont() && (panel->panelFont()->traits() & kit::BoldFontMask) != 0; };
        if (!bold())
            return "the panel shows " + panel->facePopUp()->titleOfSelectedItem() + " after the bold word";
        // Into "kkk".
        type(std::u16string(5, char16_t(kit::LeftArrowFunctionKey)));
        if (bold())
            return std::string("the panel still shows the bold face with the caret in the word before");
        // Past the space and the first bold letter: the face before the caret.
        type(std::u16string(3, char16_t(kit::RightArrowFunctionKey)));
        if (!bold())
            return std::string("the panel does not show the bold face with the caret back in the bold word");
        return std::nullopt;
    }

private:
    // Lets the program take what is queued and what that leads to.
    void settle(double seconds = 0.3)
    {
        auto stop = kit::Timer::scheduledTimerWithTimeInterval(seconds, [this](kit::Timer&) { app_.stop(); }, false);
        app_.run();
        stop->invalidate();
    }

    // The document of a page view's window.
    static LayoutDocument* documentOf(kit::Window* window)
    {
        auto* delegate = window ? dynamic_cast<PageWindowDelegate*>(window->delegate()) : nullptr;
        return delegate ? delegate->view().document() : nullptr;
    }

    std::vector<kit::Window*> documentWindows() const
    {
        std::vector<kit::Window*> found;
        for (kit::Window* w : visibleWindows())
            if (documentOf(w))
                found.push_back(w);
        return found;
    }

    std::vector<kit::Panel*> panels() const
    {
        std::vector<kit::Panel*> found;
        for (kit::Window* w : visibleWindows())
            if (auto* panel = dynamic_cast<kit::Panel*>(w))
                found.push_back(panel);
        return found;
    }

    // Where the user works: the document window last clicked, activated or
    // brought in front, as the test itself follows it.
    kit::Window* front() const { return front_.empty() ? nullptr : front_.back(); }

    void bringToFront(kit::Window* window)
    {
        front_.erase(std::remove(front_.begin(), front_.end(), window), front_.end());
        front_.push_back(window);
    }

    // Windows that left the screen leave the test's order too.
    void forgetClosed()
    {
        const std::vector<kit::Window*> shown = documentWindows();
        front_.erase(std::remove_if(front_.begin(), front_.end(),
                                    [&](kit::Window* w) {
                                        return std::find(shown.begin(), shown.end(), w) == shown.end();
                                    }),
                     front_.end());
        // A window that came in front without the user (an open) is in
        // front now.
        for (kit::Window* w : shown)
            if (std::find(front_.begin(), front_.end(), w) == front_.end())
                front_.push_back(w);
        if (keyPanel_ && !keyPanel_->isVisible())
            keyPanel_ = nullptr;
    }

    void clickAt(kit::Window& window, kit::Point at)
    {
        kit::EventScript(window).mouseDown(at).mouseUp(at).schedule();
        settle();
    }

    void commandKey(const std::u16string& key)
    {
        kit::Window* to = visibleWindows().empty() ? nullptr : visibleWindows().front();
        app_.queueEventFromSource(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, kit::CommandKeyMask,
                                                               kit::Clock::now(), to ? to->windowNumber() : 0, key,
                                                               key, false));
        settle();
    }

    kit::MenuItem* menuItem(const std::string& action) const
    {
        std::function<kit::MenuItem*(kit::Menu*)> walk = [&](kit::Menu* menu) -> kit::MenuItem* {
            for (kit::MenuItem* item : menu->itemArray()) {
                if (item->submenu()) {
                    if (kit::MenuItem* found = walk(item->submenu()))
                        return found;
                } else if (item->action() == action) {
                    return item;
                }
            }
            return nullptr;
        };
        return app_.mainMenu() ? walk(app_.mainMenu()) : nullptr;
    }

    // A menu item chosen with the mouse: the screen's menu reports it.
    void chooseMenuItem(const std::string& action)
    {
        kit::MenuItem* item = menuItem(action);
        if (!item)
            return;
        app_.postEvent(kit::Event::otherEventWithType(kit::EventType::AppKitDefined, {}, 0, kit::Clock::now(), 0,
                                                      kit::MenuItemChosenSubtype, long(item->serial())),
                       false);
        settle();
    }

    std::optional<std::string> step(const Step& s)
    {
        forgetClosed();
        const std::vector<kit::Window*> documents = documentWindows();
        const std::vector<kit::Panel*> shownPanels = panels();
        switch (s.op) {
        case Op::ClickPage: {
            if (documents.empty())
                break;
            kit::Window* window = documents[s.pick % documents.size()];
            // Inside the main text of the page, so that the caret is there.
            clickAt(*window, kit::makePoint(300, 450));
            bringToFront(window);
            keyPanel_ = nullptr;
            break;
        }
        case Op::ClickTitleBar: {
            std::vector<kit::Window*> all = documents;
            all.insert(all.end(), shownPanels.begin(), shownPanels.end());
            if (all.empty())
                break;
            kit::Window* window = all[s.pick % all.size()];
            app_.queueEventFromSource(kit::Event::otherEventWithType(kit::EventType::AppKitDefined, {}, 0,
                                                                     kit::Clock::now(), 0,
                                                                     kit::WindowActivatedSubtype,
                                                                     window->windowNumber()));
            settle();
            if (documentOf(window)) {
                bringToFront(window);
                keyPanel_ = nullptr;
            } else if (!window->becomesKeyOnlyIfNeeded() && window->canBecomeKeyWindow()) {
                // The tabs panel and the pages panel never take the keys.
                keyPanel_ = dynamic_cast<kit::Panel*>(window);
            }
            break;
        }
        case Op::Type: {
            const std::vector<kit::Window*> shown = visibleWindows();
            if (shown.empty())
                break;
            kit::Window* target = shown[s.pick % shown.size()];
            std::vector<std::size_t> before;
            for (LayoutDocument* d : delegate_->documents())
                before.push_back(lettersOf(*d));
            kit::EventScript(*target).keyDown(u"k").keyUp(u"k").schedule();
            settle();
            // A panel that has the keys takes the letter; otherwise the
            // document in front gets it, and no other.
            LayoutDocument* expected = keyPanel_ ? nullptr : documentOf(front());
            const std::vector<LayoutDocument*> list = delegate_->documents();
            for (std::size_t i = 0; i < list.size() && i < before.size(); ++i) {
                const std::size_t now = lettersOf(*list[i]);
                const bool editing = list[i]->display().mainView() && list[i]->display().mainView()->isEditing();
                if (list[i] == expected && editing && now != before[i] + 1)
                    return std::string("the letter typed did not reach the document in front");
                if (list[i] != expected && now != before[i])
                    return "the letter typed went into " + list[i]->filename() + ", not the document in front";
            }
            break;
        }
        case Op::Save: {
            LayoutDocument* expected = documentOf(front());
            std::vector<std::pair<std::string, std::string>> files;
            for (LayoutDocument* d : delegate_->documents())
                if (d->named())
                    files.emplace_back(d->filename(), kit::FileManager::contentsAtPath(d->filename()).value_or(""));
            std::string asked;
            if (expected && !expected->named()) {
                asked = folder_ + "/saved-" + std::to_string(++saves_) + ".syb";
                kit::ScriptedFilePanelHandler::Answer answer;
                answer.paths = {asked};
                panels_->pushAnswer(answer);
            }
            const std::size_t panelsShown = panels_->shown().size();
            if (expected)
                expected->setEdited(true);
            commandKey(u"s");
            if (!expected)
                break;
            if (!asked.empty() && panels_->shown().size() == panelsShown)
                return std::string("Save asked no name for the untitled document in front");
            if (!asked.empty() && expected->filename() != asked)
                return "Save wrote " + asked + " for another document than the one in front";
            if (expected->isEdited())
                return "Save left the document in front unsaved: " + expected->filename();
            for (const auto& [file, bytes] : files)
                if (file != expected->filename() && kit::FileManager::contentsAtPath(file).value_or("") != bytes)
                    return "Save wrote " + file + ", not the document in front " + expected->filename();
            break;
        }
        case Op::ZoomPanel: {
            if (documents.empty())
                break;
            // The user closes the panel with Escape once it is up.
            auto escape = kit::Timer::timerWithTimeInterval(0.05, [this](kit::Timer&) {
                if (kit::Window* modal = app_.modalWindow())
                    kit::EventScript(*modal).keyDown(u"\x1b").keyUp(u"\x1b").schedule();
            }, false);
            auto giveUp = kit::Timer::timerWithTimeInterval(5.0, [this](kit::Timer&) { app_.abortModal(); }, false);
            kit::RunLoop::currentRunLoop().addTimer(escape, kit::ModalPanelRunLoopMode);
            kit::RunLoop::currentRunLoop().addTimer(giveUp, kit::ModalPanelRunLoopMode);
            commandKey(u"=");
            escape->invalidate();
            giveUp->invalidate();
            // The panel hands the keys back to the window it served, even
            // when another panel had them before.
            keyPanel_ = nullptr;
            break;
        }
        case Op::TabsPanel:
            chooseMenuItem("runTabs:");
            break;
        case Op::FontPanel:
            commandKey(u"t");
            break;
        case Op::ClickPanelField:
        case Op::ClickPanelButton: {
            if (shownPanels.empty())
                break;
            kit::Panel* panel = shownPanels[s.pick % shownPanels.size()];
            const bool field = s.op == Op::ClickPanelField;
            kit::View* target = findView(panel->contentView(), [field](kit::View* v) {
                if (field)
                    return dynamic_cast<kit::TextField*>(v) && v->acceptsFirstResponder();
                return dynamic_cast<kit::Button*>(v) != nullptr && !v->acceptsFirstResponder();
            });
            if (!target)
                break;
            // Set would change the fonts, Cancel would close: any button
            // but those of a modal panel will do.
            const kit::Rect r = target->convertRectToView(target->bounds(), nullptr);
            clickAt(*panel, kit::makePoint(kit::midX(r), kit::midY(r)));
            // A click in a field gives the keys to its panel, whatever the
            // panel (the tabs panel's position field too), and so does any
            // click in one that is not a palette (the find panel).
            const bool takes = field || (panel->canBecomeKeyWindow() && !panel->becomesKeyOnlyIfNeeded());
            if (takes && panel->isVisible())
                keyPanel_ = panel;
            else if (!panel->isVisible() && keyPanel_ == panel)
                keyPanel_ = nullptr;
            break;
        }
        case Op::ClosePanel: {
            if (shownPanels.empty())
                break;
            kit::Panel* panel = shownPanels[s.pick % shownPanels.size()];
            panel->performClose(nullptr);
            settle();
            if (keyPanel_ == panel)
                keyPanel_ = nullptr;
            break;
        }
        case Op::NewDocument:
            if (documents.size() >= 5)
                break;
            commandKey(u"n");
            for (kit::Window* w : documentWindows())
                if (std::find(front_.begin(), front_.end(), w) == front_.end())
                    bringToFront(w);
            keyPanel_ = nullptr;
            break;
        case Op::SecondLaunch: {
            // An open document's file comes to the front; a new copy opens.
            std::string file = files_[s.pick % files_.size()];
            if (s.pick % 3 == 0 && documents.size() < 5) {
                file = folder_ + "/copy-" + std::to_string(++copies_) + ".syb";
                kit::FileManager::copyPath(files_[0], file);
            }
            delegate_->applicationOpenFile(file);
            settle();
            forgetClosed();
            for (LayoutDocument* d : delegate_->documents())
                if (d->named() && d->filename() == file && !d->display().views().empty())
                    bringToFront(d->display().views().front()->window());
            keyPanel_ = nullptr;
            break;
        }
        case Op::CloseDocument: {
            if (documents.size() < 2 || !front())
                break;
            // The window is freed once closed: only its number is asked after.
            const int closing = front()->windowNumber();
            alerts_->pushAnswer(kit::AlertAlternateReturn);
            commandKey(u"w");
            if (kit::Window* still = app_.windowWithWindowNumber(closing); still && still->isVisible())
                return std::string("Close left the window in front open");
            // A panel that had the keys keeps them.
            break;
        }
        case Op::PastePicture:
        case Op::Group:
        case Op::MoveBy:
        case Op::Header:
        case Op::HeaderText:
        case Op::ReplaceAll:
        case Op::CopyPicture:
        case Op::PasteAndLink:
        case Op::PageEdit:
        case Op::UndoRedo:
        case Op::Margins:
        case Op::Flip:
        case Op::PasteCopy: {
            std::optional<std::string> broken = editInFront(s);
            forgetClosed();
            return broken;
        }
        }
        forgetClosed();
        return std::nullopt;
    }

    // ---- Edits of the document in front, through its menus, keys and
    // panels: each changes that document (where it can) and no other.

    static PageView* viewOf(kit::Window* window)
    {
        auto* delegate = window ? dynamic_cast<PageWindowDelegate*>(window->delegate()) : nullptr;
        return delegate ? &delegate->view() : nullptr;
    }

    // What a document holds that these edits change, in one line.
    static std::string factsOf(const LayoutDocument& document)
    {
        std::ostringstream out;
        out << "pages " << document.pageList().numPages() << " items";
        for (const auto& page : document.pageList().pages()) {
            out << " [";
            for (const auto& item : page->pageItems())
                out << item->className() << " " << item->frame().origin.x << "," << item->frame().origin.y << ";";
            out << "]";
        }
        const DocumentMasters& masters = document.masters();
        out << " masters " << masters.masterItems().size() << " headers " << masters.headers().size() << " footers "
            << masters.footers().size() << " links " << document.links().destinationLinks().size();
        if (const UndoInfo* undo = document.undoInfo())
            out << " undo " << undo->undoCount() << " redo " << undo->redoCount();
        out << " letters " << lettersOf(document);
        // Header and footer text, page numbers among it.
        for (const auto* list : {&masters.headers(), &masters.footers()})
            for (const TextWordSpecial* marker : *list)
                if (const auto* column = dynamic_cast<const TextItem*>(marker->objectReference()); column && column->flow())
                    for (const auto& paragraph : column->flow()->paragraphList())
                        out << " |" << paragraph->wordCount();
        if (const auto* words = dynamic_cast<const ScrivlyDocument*>(&document))
            out << " margins " << words->leftMargin() << " " << words->rightMargin() << " " << words->topMargin()
                << " " << words->bottomMargin();
        return out.str();
    }

    // The window of the document in front takes the keys, as a click on its
    // title bar gives them.
    void activate(kit::Window& window)
    {
        app_.queueEventFromSource(kit::Event::otherEventWithType(kit::EventType::AppKitDefined, {}, 0,
                                                                 kit::Clock::now(), 0, kit::WindowActivatedSubtype,
                                                                 window.windowNumber()));
        settle();
        keyPanel_ = nullptr;
    }

    // Escape ends the text editing, where there is some.
    void endEditing(kit::Window& window, PageView& view)
    {
        if (!view.isEditing())
            return;
        kit::EventScript(window).keyDown(u"\x1b").keyUp(u"\x1b").schedule();
        settle();
    }

    // A click (Shift-click) on the item where no other item lies over it;
    // false when no point of it shows.
    bool clickItem(kit::Window& window, PageView& view, Item* item, unsigned flags)
    {
        Page* page = item->page();
        if (!page)
            return false;
        const kit::Rect frame = item->frame();
        std::vector<kit::Point> tries = {kit::makePoint(kit::midX(frame), kit::midY(frame))};
        for (float fx : {0.2f, 0.8f})
            for (float fy : {0.2f, 0.8f})
                tries.push_back(kit::makePoint(frame.origin.x + frame.size.width * fx,
                                               frame.origin.y + frame.size.height * fy));
        for (kit::Point at : tries) {
            kit::Point inView = at;
            page->convertToView(&inView);
            view.scrollRectToVisible(kit::makeRect(inView.x - 20, inView.y - 20, 40, 40));
            int knob = -1;
            if (view.hitItemAt(inView) != item || view.hitKnobAt(inView, &knob))
                continue;
            const kit::Point inWindow = view.convertPointToView(inView, nullptr);
            kit::EventScript(window).mouseDown(inWindow, flags).mouseUp(inWindow, flags).schedule();
            settle();
            return true;
        }
        return false;
    }

    // The items on the document's pages that are not text columns.
    static std::vector<Item*> picturesOf(const LayoutDocument& document)
    {
        std::vector<Item*> found;
        for (const auto& page : document.pageList().pages())
            for (const auto& item : page->pageItems())
                if (!dynamic_cast<const TextItem*>(item.get()))
                    found.push_back(item.get());
        return found;
    }

    // The action runs while a modal panel that comes up is answered (after
    // a moment, as a user reads it first); stopped if the answer leaves it up.
    void withModalAnswer(const std::function<void()>& action, const std::function<void(kit::Window&)>& answer)
    {
        int ticks = 0;
        kit::Window* seen = nullptr;
        auto watch = kit::Timer::timerWithTimeInterval(
            0.05,
            [&](kit::Timer&) {
                kit::Window* modal = app_.modalWindow();
                if (!modal)
                    return;
                if (modal != seen) {
                    seen = modal;
                    ticks = 0;
                }
                if (++ticks == 2)
                    answer(*modal);
                else if (ticks > 40)
                    app_.abortModal();
            },
            true);
        kit::RunLoop::currentRunLoop().addTimer(watch, kit::ModalPanelRunLoopMode);
        action();
        settle();
        watch->invalidate();
    }

    static kit::Button* buttonWithAction(kit::Window& window, const std::string& action)
    {
        return dynamic_cast<kit::Button*>(findView(window.contentView(), [&](kit::View* v) {
            auto* button = dynamic_cast<kit::Button*>(v);
            return button && button->action() == action;
        }));
    }

    // A row of the menus by its action and tag, chosen with the mouse; false
    // when the menus have no such row.
    bool chooseMenuItem(const std::string& action, int tag)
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
        kit::MenuItem* item = app_.mainMenu() ? walk(app_.mainMenu()) : nullptr;
        if (!item)
            return false;
        app_.postEvent(kit::Event::otherEventWithType(kit::EventType::AppKitDefined, {}, 0, kit::Clock::now(), 0,
                                                      kit::MenuItemChosenSubtype, long(item->serial())),
                       false);
        settle();
        return true;
    }

    void shiftCommandKey(const std::u16string& key)
    {
        kit::Window* to = visibleWindows().empty() ? nullptr : visibleWindows().front();
        app_.queueEventFromSource(kit::Event::keyEventWithType(kit::EventType::KeyDown, {},
                                                               kit::CommandKeyMask | kit::ShiftKeyMask,
                                                               kit::Clock::now(), to ? to->windowNumber() : 0, key,
                                                               key, false));
        settle();
    }

    std::optional<std::string> editInFront(const Step& s)
    {
        kit::Window* window = front();
        LayoutDocument* document = documentOf(window);
        PageView* view = viewOf(window);
        if (!document || !view)
            return std::nullopt;
        activate(*window);
        std::map<LayoutDocument*, std::string> before;
        for (LayoutDocument* d : delegate_->documents())
            before[d] = factsOf(*d);
        // Whether the edit can change the document in front, and so must.
        bool changes = false;
        const std::vector<Item*> pictures = picturesOf(*document);
        Item* picked = pictures.empty() ? nullptr : pictures[s.pick % pictures.size()];
        switch (s.op) {
        case Op::PastePicture: {
            endEditing(*window, *view);
            // Another program's picture on the pasteboard.
            kit::BitmapImageRep rep(30 + int(s.pick % 40), 20 + int(s.pick % 30), kit::BitmapImageRep::ColorModel::RGB,
                                    false);
            kit::Pasteboard& pasteboard = kit::Pasteboard::generalPasteboard();
            pasteboard.declareTypes({kit::TIFFPboardType}, nullptr);
            pasteboard.setData(rep.TIFFRepresentation(), kit::TIFFPboardType);
            commandKey(u"v");
            changes = true;
            break;
        }
        case Op::Group: {
            endEditing(*window, *view);
            Item* group = nullptr;
            for (Item* item : pictures)
                if (dynamic_cast<ItemGroup*>(item))
                    group = item;
            if (group && s.pick % 2 == 0) {
                changes = clickItem(*window, *view, group, 0) &&
                          document->selection().selected() == std::vector<Item*>{group};
                chooseMenuItem("ungroup:");
            } else if (pictures.size() >= 2) {
                Item* other = pictures[(s.pick + 1) % pictures.size()];
                changes = clickItem(*window, *view, picked, 0) && clickItem(*window, *view, other, kit::ShiftKeyMask) &&
                          document->selection().selected().size() == 2;
                chooseMenuItem("group:");
            }
            break;
        }
        case Op::MoveBy: {
            endEditing(*window, *view);
            if (!picked || !clickItem(*window, *view, picked, 0) || document->selection().selected().empty())
                break;
            changes = true;
            withModalAnswer([&] { chooseMenuItem("runMoveBy:"); },
                            [this](kit::Window& modal) {
                                auto* panel = dynamic_cast<PanelMoveBy*>(&modal);
                                if (!panel || !panel->xField() || !panel->yField()) {
                                    app_.abortModal();
                                    return;
                                }
                                panel->xField()->setStringValue("0.5");
                                panel->yField()->setStringValue("-0.25");
                                if (kit::Button* ok = buttonWithAction(modal, "ok:"))
                                    ok->performClick(nullptr);
                            });
            break;
        }
        case Op::Header: {
            // A click in the main text, then the row for the pages named.
            clickAt(*window, kit::makePoint(300, 450));
            const bool editing = view->isEditing();
            const int tag = 1 + int(s.pick % 3);
            if (chooseMenuItem(s.pick / 3 % 2 ? "insertFooter:" : "insertHeader:", tag))
                changes = editing;
            break;
        }
        case Op::HeaderText: {
            const DocumentMasters& masters = document->masters();
            const bool footer = s.pick % 2 != 0;
            const std::vector<TextWordSpecial*>& markers = footer ? masters.footers() : masters.headers();
            if (markers.empty())
                break;
            auto* column = dynamic_cast<TextItem*>(markers[s.pick / 2 % markers.size()]->objectReference());
            Page* on = nullptr;
            for (int n = 1; column && n <= document->pageList().numPages() && !on; ++n)
                if ((footer ? masters.footerItemForPageNumber(n) : masters.headerItemForPageNumber(n)) == column)
                    on = document->pageList().pageAt(n - 1);
            if (!on)
                break;
            endEditing(*window, *view);
            kit::Point at = kit::makePoint(kit::midX(column->frame()), kit::midY(column->frame()));
            on->convertToView(&at);
            view->scrollRectToVisible(kit::makeRect(at.x - 20, at.y - 20, 40, 40));
            clickAt(*window, view->convertPointToView(at, nullptr));
            if (!view->isEditing() || document->selection().activeTextFlow() != column->flow())
                return std::string("a click on the ") + (footer ? "footer" : "header") +
                       " of the document in front does not edit it";
            changes = true;
            kit::EventScript(*window).keyDown(u"k").keyUp(u"k").schedule();
            settle();
            if (s.pick / 2 % 2)
                chooseMenuItem("insertPageNumber:");
            break;
        }
        case Op::ReplaceAll: {
            clickAt(*window, kit::makePoint(300, 450));
            // The find goes through the text the click opened.
            bool found = false;
            if (TextFlow* flow = document->selection().activeTextFlow())
                for (const auto& paragraph : flow->paragraphList())
                    for (int w = 0; w < paragraph->wordCount(); ++w)
                        if (const TextWord* word = paragraph->wordAtIndex(w); word && !word->isSpecial())
                            found = found || std::string(word->text(), std::size_t(std::max(0, int(word->length()))))
                                                     .find('k') != std::string::npos;
            chooseMenuItem("runFind:");
            auto* find = dynamic_cast<PanelFind*>(delegate_->findPanel(false));
            if (!find || !find->isVisible() || !find->findField() || !find->replaceField())
                return std::string("Edit > Find... shows no find panel");
            find->findField()->setStringValue("k");
            find->replaceField()->setStringValue("");
            kit::Button* all = buttonWithAction(*find, "replaceAll:");
            if (!all)
                return std::string("the find panel has no Replace All");
            all->performClick(nullptr);
            settle();
            if (app_.keyWindow() == find)
                keyPanel_ = find;
            // The letters were in the main text, which the click opened.
            changes = found && view->isEditing();
            break;
        }
        case Op::CopyPicture:
            endEditing(*window, *view);
            if (picked && clickItem(*window, *view, picked, 0))
                commandKey(u"c");
            break;
        case Op::PasteAndLink: {
            endEditing(*window, *view);
            kit::Pasteboard& pasteboard = kit::Pasteboard::generalPasteboard();
            const bool linkable = !pasteboard.availableTypeFromArray({LayvaneLinkPboardType}).empty();
            const std::optional<std::string> data = linkable ? pasteboard.dataForType(LayvaneLinkPboardType)
                                                             : std::nullopt;
            const std::optional<DataLink> source = data ? DataLink::fromSourceData(*data) : std::nullopt;
            chooseMenuItem("pasteAndLink:");
            changes = source && source->sourcePath != document->filename() &&
                      kit::FileManager::fileExistsAtPath(source->sourcePath);
            break;
        }
        case Op::PageEdit: {
            chooseMenuItem("runPages:");
            auto* navigator = dynamic_cast<PanelPages*>(delegate_->pagesPanel(false));
            if (!navigator || !navigator->isVisible())
                return std::string("View > Pages... shows no pages panel");
            const int pages = document->pageList().numPages();
            if (s.pick % 2 == 0 || pages < 2) {
                kit::Button* add = buttonWithAction(*navigator, "addPages:");
                if (!add)
                    return std::string("the pages panel has no Add");
                changes = true;
                withModalAnswer([&] { add->performClick(nullptr); },
                                [](kit::Window& modal) {
                                    if (kit::Button* ok = buttonWithAction(modal, "ok:"))
                                        ok->performClick(nullptr);
                                });
            } else {
                kit::Button* remove = buttonWithAction(*navigator, "deletePages:");
                ThumbView* thumbs = navigator->thumbView();
                if (!remove || !thumbs || thumbs->numberOfColumns() != document->canvas().numDisplayedPages())
                    return std::string("the pages panel does not show the document in front");
                thumbs->deselectAllCells();
                thumbs->cellAtRow(0, int(s.pick / 2 % unsigned(thumbs->numberOfColumns())))->setState(kit::OnState);
                alerts_->pushAnswer(kit::AlertDefaultReturn);
                changes = true;
                remove->performClick(nullptr);
                settle();
            }
            break;
        }
        case Op::UndoRedo: {
            endEditing(*window, *view);
            const UndoInfo* stack = document->undoInfo();
            const bool undo = s.pick % 3 != 0;
            changes = stack && (undo ? stack->undoCount() : stack->redoCount()) > 0;
            if (undo)
                commandKey(u"z");
            else
                shiftCommandKey(u"Z");
            break;
        }
        case Op::Flip: {
            endEditing(*window, *view);
            if (!picked || !clickItem(*window, *view, picked, 0))
                break;
            // Locked items stay as they are.
            const std::vector<Item*> selected = document->selection().selected();
            changes = std::any_of(selected.begin(), selected.end(), [](const Item* item) { return !item->isLocked(); });
            chooseMenuItem(s.pick / 2 % 2 ? "flipVertical:" : "flipHorizontal:");
            break;
        }
        case Op::PasteCopy: {
            endEditing(*window, *view);
            changes = !kit::Pasteboard::generalPasteboard().availableTypeFromArray({LayvanePboardType}).empty();
            commandKey(u"v");
            break;
        }
        case Op::Margins: {
            if (!dynamic_cast<ScrivlyDocument*>(document))
                break;
            changes = true;
            withModalAnswer([&] { shiftCommandKey(u"P"); },
                            [](kit::Window& modal) {
                                auto* accessory = dynamic_cast<ScrivlyPageLayoutAccessory*>(
                                    DocumentPanels::shared().pageLayoutAccessory(false));
                                kit::TextField* left = accessory ? accessory->leftMarginField() : nullptr;
                                if (left)
                                    left->setStringValue(std::to_string(left->floatValue() + 0.5f));
                                if (kit::Button* ok = buttonWithAction(modal, "ok:"))
                                    ok->performClick(nullptr);
                            });
            break;
        }
        default:
            break;
        }
        const std::vector<LayoutDocument*> now = delegate_->documents();
        for (const auto& [other, facts] : before) {
            if (other == document || std::find(now.begin(), now.end(), other) == now.end())
                continue;
            if (factsOf(*other) != facts)
                return std::string(nameOf(s.op)) + " changed " + other->filename() + ", not the document in front " +
                       document->filename();
        }
        if (changes && std::find(now.begin(), now.end(), document) != now.end() && factsOf(*document) == before[document])
            return std::string(nameOf(s.op)) + " did not reach the document in front " + document->filename();
        return std::nullopt;
    }

    // In every document the items of object links stand for themselves:
    // numbered items have numbers of their own, and one counted as linked
    // is the item its link names.
    std::optional<std::string> objectLinksHold() const
    {
        for (const LayoutDocument* document : delegate_->documents()) {
            std::set<int> numbers;
            std::function<std::optional<std::string>(const Item*)> visit =
                [&](const Item* item) -> std::optional<std::string> {
                if (const std::optional<int> number = item->itemSerialNumber()) {
                    if (!numbers.insert(*number).second)
                        return "two items of " + document->filename() + " have the number " + std::to_string(*number);
                    if (item->isObjectLinked() &&
                        document->links().linkedItemAt(item->createDestinationSelection()) != item)
                        return "an item of " + document->filename() + " counts as linked by another's link";
                }
                if (const auto* group = dynamic_cast<const ItemGroup*>(item))
                    for (const auto& member : group->items())
                        if (std::optional<std::string> broken = visit(member.get()))
                            return broken;
                return std::nullopt;
            };
            for (const auto& page : document->pageList().pages())
                for (const auto& item : page->pageItems())
                    if (std::optional<std::string> broken = visit(item.get()))
                        return broken;
        }
        return std::nullopt;
    }

    // What every step must leave: the window the user works in is the main
    // window and the key one (unless a panel took the keys), and the
    // document commands reach its document.
    std::optional<std::string> check()
    {
        kit::Window* window = front();
        if (!window)
            return std::nullopt;
        if (app_.mainWindow() != window)
            return "the main window is not the one in front (" + documentOf(window)->filename() + ")";
        if (!keyPanel_ && app_.keyWindow() != window)
            return std::string("the window in front is not key");
        if (keyPanel_ && app_.keyWindow() != keyPanel_)
            return std::string("the panel that took the keys is not key");
        kit::MenuItem* save = menuItem("save:");
        if (!save || !app_.mainMenu()->itemAtIndex(0))
            return std::string("no Save in the menus");
        if (!kit::Menu::targetForItem(save))
            return std::string("Save is disabled");
        save->menu()->validateItem(save);
        if (!save->isEnabled())
            return std::string("Save is disabled while a document window is in front");
        // The menus as a click on the menu bar opens them: validated as they
        // show, against the window in front.
        std::vector<kit::Menu*> opened;
        for (const char* action : {"save:", "close:", "printDocument:", "selectAll:"}) {
            kit::MenuItem* item = menuItem(action);
            if (!item || !item->menu())
                return std::string("no ") + action + " in the menus";
            if (std::find(opened.begin(), opened.end(), item->menu()) == opened.end()) {
                opened.push_back(item->menu());
                emit item->menu()->qtMenu()->aboutToShow();
            }
            if (!item->qtAction()->isEnabled())
                return std::string(action) + " shows disabled while a document window is in front";
        }
        if (delegate_->mainDocument() != documentOf(window))
            return "the commands reach " +
                   (delegate_->mainDocument() ? delegate_->mainDocument()->filename() : std::string("no document")) +
                   ", not " + documentOf(window)->filename();
        return std::nullopt;
    }

    std::string folder_;
    kit::Application& app_ = kit::Application::sharedApplication();
    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    std::shared_ptr<kit::ScriptedFilePanelHandler> panels_;
    std::unique_ptr<Scrivly> delegate_;
    std::vector<std::string> files_;
    std::vector<kit::Window*> front_;
    kit::Panel* keyPanel_ = nullptr;
    int saves_ = 0;
    int copies_ = 0;
};

class WindowSequence : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        registerPanelInterfaceFiles();
        kit::PageLayout::initialize();
        Scrivly::initialize();
        TextWord::initialize();
        kit::Font::initialize();
    }

    std::optional<std::string> play(const std::vector<Step>& steps)
    {
        Session run(folder_);
        return run.play(steps);
    }

    // The shortest sequence found that still fails: steps left out one at a
    // time, then pairs, while the failure stays.
    // What a failure says, without the step's number and the files' names:
    // a shorter sequence must break the same way.
    static std::string kindOf(const std::string& failure)
    {
        std::string kind = failure.substr(0, failure.find('\n'));
        if (const std::size_t step = kind.find(" ("); kind.rfind("after step ", 0) == 0 && step != std::string::npos)
            kind.erase(0, step);
        if (const std::size_t path = kind.find(" /"); path != std::string::npos)
            kind.erase(path);
        return kind;
    }

    std::vector<Step> shrink(std::vector<Step> steps)
    {
        const std::optional<std::string> first = play(steps);
        const std::string kind = first ? kindOf(*first) : std::string();
        bool shorter = true;
        while (shorter) {
            shorter = false;
            for (std::size_t width : {std::size_t(4), std::size_t(2), std::size_t(1)}) {
                for (std::size_t at = 0; at + width <= steps.size();) {
                    std::vector<Step> tried = steps;
                    tried.erase(tried.begin() + std::ptrdiff_t(at), tried.begin() + std::ptrdiff_t(at + width));
                    if (const std::optional<std::string> failed = play(tried); failed && kindOf(*failed) == kind) {
                        steps = std::move(tried);
                        shorter = true;
                    } else {
                        at += 1;
                    }
                }
            }
        }
        return steps;
    }

    std::string folder_ = kit::FileManager::uniqueTemporaryPath("window-sequence");
};

unsigned environmentNumber(const char* name, unsigned fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    return unsigned(std::strtoul(value, nullptr, 10));
}

} // namespace

// The sequence that once saved another document: a second launch's
// document shows its info bar, the other window is clicked, typed into and
// saved.
TEST_F(WindowSequence, SaveAfterAClickWritesTheClickedDocument)
{
    const std::vector<Step> steps = {{Op::SecondLaunch, 1}, {Op::ClickPage, 0}, {Op::Type, 0}, {Op::Save, 0}};
    const std::optional<std::string> broken = play(steps);
    EXPECT_FALSE(broken) << *broken;
}

// The menus once the zoom panel has closed and while the tabs panel is up
// (key or not) act on the document in front.
TEST_F(WindowSequence, MenusFollowTheDocumentAfterTheZoomPanelAndBesideTheTabsPanel)
{
    const std::vector<Step> steps = {{Op::ZoomPanel, 0},       {Op::TabsPanel, 0}, {Op::ClickPanelField, 0},
                                     {Op::ClickPanelButton, 0}, {Op::ClickPage, 0}, {Op::ZoomPanel, 0},
                                     {Op::Type, 0}};
    const std::optional<std::string> broken = play(steps);
    EXPECT_FALSE(broken) << *broken;
}

// A page added past the end of the text goes again at once, while the
// window had scrolled to it: the view then showed nothing past the one page
// left and the next click in the main text hit nothing, so Insert Header
// (odd pages) or Footer (even) after a header typed into did nothing.
TEST_F(WindowSequence, AHeaderInsertedAfterAPageAddedPastTheTextReachesTheDocument)
{
    for (unsigned typed : {2860807434u, 552513448u}) {
        const std::vector<Step> steps = {
            {Op::Header, 62978281u}, {Op::HeaderText, typed}, {Op::PageEdit, 2697148547u}, {Op::Header, 2381121513u}};
        const std::optional<std::string> broken = play(steps);
        EXPECT_FALSE(broken) << *broken;
    }
}

TEST_F(WindowSequence, BoldByItsKeyMakesTheSelectedTextBold)
{
    Session run(folder_);
    const std::optional<std::string> broken = run.boldTypedText();
    EXPECT_FALSE(broken) << *broken;
}

TEST_F(WindowSequence, TheFontPanelFollowsTheCaret)
{
    Session run(folder_);
    const std::optional<std::string> broken = run.fontPanelFollowsTheCaret();
    EXPECT_FALSE(broken) << *broken;
}

// The seeds in blocks, each its own test, so that they run side by side.
constexpr unsigned SeedBlocks = 6;

class WindowSequenceSeeds : public WindowSequence, public ::testing::WithParamInterface<unsigned> {};

TEST_P(WindowSequenceSeeds, RandomSwitchesKeepTheCommandsOnTheDocumentInFront)
{
    const unsigned first = environmentNumber("SCRIVLY_WINDOW_SEQUENCE_SEED", 1);
    const unsigned seeds = environmentNumber("SCRIVLY_WINDOW_SEQUENCE_SEEDS", 30);
    for (unsigned seed = first + GetParam(); seed < first + seeds; seed += SeedBlocks) {
        const std::vector<Step> steps = randomSteps(seed, 30);
        const std::optional<std::string> failed = play(steps);
        if (!failed)
            continue;
        if (environmentNumber("SCRIVLY_WINDOW_SEQUENCE_SURVEY", 0)) {
            ADD_FAILURE() << "seed " << seed << ": " << failed->substr(0, failed->find('\n'));
            continue;
        }
        const std::vector<Step> shortest = shrink(steps);
        const std::optional<std::string> broken = play(shortest);
        FAIL() << "seed " << seed << ": " << broken.value_or("(no longer fails when shrunk)") << "\n"
               << describe(shortest);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, WindowSequenceSeeds, ::testing::Range(0u, SeedBlocks));
