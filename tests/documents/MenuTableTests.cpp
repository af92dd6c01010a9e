// Every row of the program's menu bar, chosen as a user chooses it. The
// program starts as it does on the desktop (its main interface file, its
// launch), the documents are left as a user leaves them (text being edited
// with a word selected, one or two items selected, a page-layout and a
// word-processor document, no document at all), and each leaf of the real
// menu tree is validated as its menu opens and then chosen through the
// screen's menu, its action going through the queue and the responder
// chain. What it did is read off the program afterwards: the stored form
// of the documents, the windows on the screen and the key one, the modal
// runs, the file panels, alerts and beeps, the pasteboards, the view and
// the row's own title. A row of the menus without an expectation here
// fails, so a row added later is seen.

#include "app/Scrivly.h"
#include "app/PanelMergeData.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/Event.h"
#include "appkit/EventScript.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/FontPanel.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "appkit/RunLoop.h"
#include "appkit/Window.h"
#include "appkit/Workspace.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "core/Bundle.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "core/UserDefaults.h"
#include "document/DocumentFiles.h"
#include "document/LayoutDocument.h"
#include "document/DocumentMasters.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleParagraph.h"
#include "text/TextParagraph.h"
#include "text/TextPoint.h"
#include "text/TextWordSpecial.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "items/ItemBox.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"
#include "panels/PanelFind.h"
#include "panels/PanelInterfaceFiles.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "view/PageGestures.h"
#include "view/PageItemCommands.h"
#include "view/PageScrollView.h"
#include "view/PageView.h"
#include "view/PageWindowDelegate.h"

#include "SampleDocument.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How the program is left before a row is validated or chosen.
enum Prep : unsigned {
    NoDocument = 1u << 0,   // every document closed
    WordsIdle = 1u << 1,    // a word-processor document, its text not edited
    WordsEditing = 1u << 2, // typed text, its last word selected
    LayoutOne = 1u << 3,    // a page-layout document of several pages, one box selected
    LayoutTwo = 1u << 4,    // the same with two boxes selected
};
constexpr unsigned Always = NoDocument | WordsIdle | WordsEditing | LayoutOne | LayoutTwo;
constexpr unsigned WithDocument = Always & ~NoDocument;
constexpr unsigned WithSelection = WordsEditing | LayoutOne | LayoutTwo;
constexpr unsigned Words = WordsIdle | WordsEditing;
constexpr unsigned Never = 0;
constexpr Prep Preps[] = {NoDocument, WordsIdle, WordsEditing, LayoutOne, LayoutTwo};

const char* nameOf(Prep prep)
{
    switch (prep) {
    case NoDocument: return "no document";
    case WordsIdle: return "a word-processor document, not editing";
    case WordsEditing: return "a word-processor document, a typed word selected";
    case LayoutOne: return "a page-layout document, one item selected";
    case LayoutTwo: return "a page-layout document, two items selected";
    }
    return "?";
}

std::vector<kit::Window*> visibleWindows()
{
    std::vector<kit::Window*> shown;
    for (kit::Window* w : kit::Application::sharedApplication().windows())
        if (w->isVisible() && !w->isClosed())
            shown.push_back(w);
    return shown;
}

// The leaves of a menu tree, each with its path of titles ("Edit/Copy").
// The Windows menu's list of document windows is made again each time it
// opens: those rows all have the path "Windows/<a document window>".
void leavesOf(kit::Menu& menu, const std::string& above, std::vector<std::pair<std::string, kit::MenuItem*>>& out)
{
    for (kit::MenuItem* item : menu.itemArray()) {
        if (item->isSeparatorItem())
            continue;
        if (dynamic_cast<kit::Window*>(item->target())) {
            out.emplace_back(above + "/<a document window>", item);
            continue;
        }
        const std::string path = above.empty() ? item->title() : above + "/" + item->title();
        if (kit::Menu* sub = item->submenu())
            leavesOf(*sub, path, out);
        else
            out.emplace_back(path, item);
    }
}

// The program as the desktop starts it, on the offscreen screen and the
// virtual clock, with scripted alerts, file panels and opening of files.
class Program {
public:
    explicit Program(const std::string& folder) : folder_(folder)
    {
        kit::FileManager::removeFileAtPath(folder_);
        kit::FileManager::createDirectoryAtPath(folder_);
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("HOME", (folder_ + "/home").c_str(), 1);
        kit::FileManager::createDirectoryAtPath(folder_ + "/home");
        kit::UserDefaults::resetStandardUserDefaults();
        alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts_);
        files_ = std::make_shared<kit::ScriptedFilePanelHandler>();
        kit::setFilePanelHandler(files_);
        kit::Workspace::sharedWorkspace().setOpener([this](const std::string& path) {
            opened_.push_back(path);
            return true;
        });
        // Nothing of an earlier program stays on the pasteboards.
        for (const char* name : watchedPasteboards())
            kit::Pasteboard::pasteboardWithName(name).declareTypes({}, nullptr);
        app_.resetForTesting();
        kit::Clock::useVirtualClock();
        if (!kit::NibLoader::loadNibFile("Scrivly.nib", &app_, &made_))
            return;
        delegate_ = dynamic_cast<Scrivly*>(app_.delegate());
        if (!delegate_)
            return;
        // The titles as made: validation retitles two-state rows.
        std::vector<std::pair<std::string, kit::MenuItem*>> leaves;
        leavesOf(*app_.mainMenu(), "", leaves);
        for (const auto& [path, item] : leaves)
            paths_[item] = path;
        delegate_->preferences()->setNewSmartPunctuation(false);
        delegate_->setCommandLineArguments({"Scrivly"});
        delegate_->appDidInit(&app_, false);
        settle();
    }

    ~Program()
    {
        if (kit::FontPanel* fonts = kit::FontPanel::sharedFontPanel(false))
            fonts->orderOut(nullptr);
        if (delegate_)
            for (LayoutDocument* document : delegate_->documents())
                document->setEdited(false);
        app_.setMainMenu(nullptr);
        app_.setDelegate(nullptr);
        made_.clear();
        app_.resetForTesting();
        kit::Workspace::sharedWorkspace().setOpener(nullptr);
        kit::setFilePanelHandler(nullptr);
        kit::setAlertHandler(nullptr);
        kit::Clock::useRealClock();
        kit::FileManager::removeFileAtPath(folder_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    static std::vector<const char*> watchedPasteboards()
    {
        return {kit::GeneralPboard, kit::FontPboard, kit::RulerPboard, kit::FindPboard, "Paragraph Pasteboard Type",
                "ZYNPrivateKillPboard"};
    }

    Scrivly* delegate() const { return delegate_; }
    kit::Application& app() const { return app_; }
    kit::ScriptedAlertHandler& alerts() const { return *alerts_; }
    kit::ScriptedFilePanelHandler& files() const { return *files_; }
    const std::vector<std::string>& opened() const { return opened_; }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    std::string text(const std::string& key) const { return delegate_->valueForStringKey(key); }

    // Lets the program take what is queued and what that leads to; false
    // when the program's loop was stopped from within (the program quit).
    bool settle(double seconds = 0.3)
    {
        bool timedOut = false;
        auto stop = kit::Timer::scheduledTimerWithTimeInterval(seconds, [&](kit::Timer&) {
            timedOut = true;
            app_.stop();
        }, false);
        app_.run();
        stop->invalidate();
        return timedOut;
    }

    static PageView* viewOf(kit::Window* window)
    {
        auto* delegate = window ? dynamic_cast<PageWindowDelegate*>(window->delegate()) : nullptr;
        return delegate ? &delegate->view() : nullptr;
    }
    static LayoutDocument* documentOf(kit::Window* window)
    {
        PageView* view = viewOf(window);
        return view ? view->document() : nullptr;
    }
    static kit::Window* windowOf(LayoutDocument* document)
    {
        DocumentView* view = document ? document->display().mainView() : nullptr;
        return view ? dynamic_cast<PageView*>(view)->window() : nullptr;
    }

    void click(kit::Window& window, kit::Point at)
    {
        kit::EventScript(window).mouseDown(at).mouseUp(at).schedule();
        settle();
    }

    // Keys typed into the key window, one at a time.
    void type(const std::u16string& keys, unsigned flags = 0)
    {
        for (char16_t key : keys) {
            kit::Window* window = app_.keyWindow();
            if (!window)
                return;
            const std::u16string one(1, key);
            kit::EventScript(*window).keyDown(one, flags).keyUp(one, flags).schedule();
            settle(0.05);
        }
        settle();
    }

    void commandKey(const std::u16string& key)
    {
        kit::Window* to = app_.keyWindow();
        app_.queueEventFromSource(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, kit::CommandKeyMask,
                                                               kit::Clock::now(), to ? to->windowNumber() : 0, key,
                                                               key, false));
        settle();
    }

    // Every leaf of the menu bar, validated as its menu opens, by the path
    // it was made with.
    std::vector<std::pair<std::string, kit::MenuItem*>> leaves()
    {
        for (kit::MenuItem* top : app_.mainMenu()->itemArray())
            if (kit::Menu* menu = top->submenu())
                emit menu->qtMenu()->aboutToShow();
        std::vector<std::pair<std::string, kit::MenuItem*>> found;
        leavesOf(*app_.mainMenu(), "", found);
        for (auto& [path, item] : found)
            if (auto known = paths_.find(item); known != paths_.end())
                path = known->second;
        return found;
    }

    kit::MenuItem* leaf(const std::string& path)
    {
        for (const auto& [p, item] : leaves())
            if (p == path)
                return item;
        return nullptr;
    }

    // The registry's name of a panel, "document window", or the window's
    // class name (its title for the platform's plain panels).
    std::string nameOfWindow(kit::Window* window) const
    {
        if (!window)
            return "none";
        for (const PanelRow& row : delegate_->panelRegistry().rows())
            if (delegate_->outlet(row.name) == window)
                return row.name;
        if (documentOf(window))
            return "document window";
        if (PanelMergeData* merge = delegate_->mergePanel(false); merge && merge->panel() == window)
            return "mergePanel";
        const std::string kind = window->className();
        return kind == "NSPanel" || kind == "NSWindow" ? window->title() : kind;
    }

private:
    std::string folder_;
    kit::Application& app_ = kit::Application::sharedApplication();
    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    std::shared_ptr<kit::ScriptedFilePanelHandler> files_;
    std::vector<std::string> opened_;
    std::vector<std::unique_ptr<kit::Object>> made_;
    Scrivly* delegate_ = nullptr;
    std::map<const kit::MenuItem*, std::string> paths_;
};

// What the program shows of itself, before and after a row is chosen.
struct Snapshot {
    std::vector<LayoutDocument*> documents;
    std::map<LayoutDocument*, std::string> stored;
    // Windows may be freed by the row (a closed document's).
    std::vector<kit::WeakRef<kit::Window>> windows;
    kit::WeakRef<kit::Window> key;
    std::size_t alerts = 0;
    int beeps = 0;
    std::size_t filePanels = 0;
    std::size_t opened = 0;
    std::map<std::string, int> pasteboards;
    std::map<std::string, std::string> files;
    std::string view;
    std::string selection;
};

// The document the row is chosen for, its view's place, zoom and bars.
std::string viewState(PageView* view)
{
    if (!view)
        return "";
    std::ostringstream out;
    const kit::Rect visible = view->visibleRect();
    out << view->zoom() << " " << visible.origin.x << "," << visible.origin.y << " " << visible.size.width << "x"
        << visible.size.height << " links " << view->isShowingObjectLinks();
    if (PageScrollView* scroll = view->pageScrollView())
        out << " rulers " << scroll->rulerIsVisible() << " info " << scroll->infoBarIsVisible();
    if (kit::Window* window = view->window()) {
        const kit::Rect frame = window->frame();
        out << " frame " << frame.size.width << "x" << frame.size.height;
    }
    return out.str();
}

// The selected items and the selected text (or the caret's word).
std::string selectionState(LayoutDocument* document)
{
    if (!document)
        return "";
    std::ostringstream out;
    out << document->selection().selected().size() << " items";
    if (TextFlow* flow = document->selection().activeTextFlow()) {
        if (const TextSelection* text = flow->textSelection())
            out << ", text " << text->start().paragraph << "." << text->start().word << "." << text->start().letter
                << " to " << text->end().paragraph << "." << text->end().word << "." << text->end().letter;
        else
            out << ", caret";
    }
    return out.str();
}

Snapshot snapshot(Program& program, LayoutDocument* subject)
{
    Snapshot s;
    s.documents = program.delegate()->documents();
    for (LayoutDocument* document : s.documents)
        s.stored[document] = writeDocumentData(*document).value_or("<unwritable>");
    for (kit::Window* w : visibleWindows())
        s.windows.emplace_back(w);
    s.key = kit::WeakRef<kit::Window>(program.app().keyWindow());
    s.alerts = program.alerts().shown().size();
    s.beeps = program.alerts().beeps();
    s.filePanels = program.files().shown().size();
    s.opened = program.opened().size();
    for (const char* name : Program::watchedPasteboards())
        s.pasteboards[name] = kit::Pasteboard::pasteboardWithName(name).changeCount();
    for (const std::string& name : kit::FileManager::directoryContentsAtPath(program.path("")).value_or(
             std::vector<std::string>{}))
        s.files[name] = kit::FileManager::contentsAtPath(program.path(name)).value_or("");
    // The document the row was chosen for, while it is open.
    if (s.stored.count(subject)) {
        s.view = viewState(dynamic_cast<PageView*>(subject->display().mainView()));
        s.selection = selectionState(subject);
    }
    return s;
}

// What choosing a row did, one phrase a kind of change.
std::set<std::string> difference(Program& program, const Snapshot& before, const Snapshot& after)
{
    std::set<std::string> seen;
    for (LayoutDocument* document : before.documents) {
        if (std::find(after.documents.begin(), after.documents.end(), document) == after.documents.end())
            seen.insert("closed");
        else if (after.stored.at(document) != before.stored.at(document))
            seen.insert("document");
    }
    for (LayoutDocument* document : after.documents)
        if (std::find(before.documents.begin(), before.documents.end(), document) == before.documents.end())
            seen.insert("new document");
    const auto among = [](const std::vector<kit::WeakRef<kit::Window>>& list, const kit::WeakRef<kit::Window>& w) {
        return std::any_of(list.begin(), list.end(), [&](const auto& o) { return o.sameAs(w); });
    };
    // A panel that is kept counts as shown only while it is on the screen.
    const auto shown = [](kit::Window* w) { return w && w->isVisible() && !w->isClosed(); };
    for (const auto& w : after.windows)
        if (!among(before.windows, w) && !Program::documentOf(w.get()))
            seen.insert("shows " + program.nameOfWindow(w.get()));
    for (const auto& w : before.windows)
        if (kit::Window* gone = w.get(); gone && !shown(gone) && !Program::documentOf(gone))
            seen.insert("hides " + program.nameOfWindow(gone));
    if (!after.key.sameAs(before.key))
        seen.insert("key " + program.nameOfWindow(after.key.get()));
    for (std::size_t i = before.alerts; i < program.alerts().shown().size(); ++i)
        seen.insert("alert " + program.alerts().shown()[i].title);
    if (after.beeps != before.beeps)
        seen.insert("beep");
    for (std::size_t i = before.filePanels; i < program.files().shown().size(); ++i)
        seen.insert("file panel " + program.files().shown()[i].title);
    for (std::size_t i = before.opened; i < program.opened().size(); ++i)
        seen.insert("opens " + kit::FileManager::lastPathComponent(program.opened()[i]));
    for (const auto& [name, count] : after.pasteboards)
        if (before.pasteboards.at(name) != count)
            seen.insert("pasteboard " + name);
    for (const auto& [name, bytes] : after.files) {
        auto was = before.files.find(name);
        if (was == before.files.end() || was->second != bytes)
            seen.insert("writes " + name);
    }
    // Of the document the row was chosen for, while it stays open.
    if (!after.view.empty() && after.view != before.view)
        seen.insert("view");
    if (!after.selection.empty() && after.selection != before.selection)
        seen.insert("selection");
    return seen;
}

// Another row, chosen as a user chooses it.
void chooseRow(Program& program, const std::string& path)
{
    if (kit::MenuItem* item = program.leaf(path)) {
        item->qtAction()->trigger();
        program.settle();
    }
}

// Chooses the item as a click in the screen's menu does: the menu was
// validated as it opened, the item's action goes through the queue and the
// responder chain. A modal panel that comes up is noted and answered (by
// Escape unless the use says otherwise), and stopped if the answer does
// not close it. Answers whether the program is still running.
bool choose(Program& program, kit::MenuItem& item, std::vector<std::string>& modals,
            const std::function<void(Program&, kit::Window&)>& answer)
{
    kit::Application& app = program.app();
    int ticks = 0;
    kit::Window* seen = nullptr;
    auto watch = kit::Timer::timerWithTimeInterval(
        0.05,
        [&](kit::Timer&) {
            kit::Window* modal = app.modalWindow();
            if (!modal) {
                ticks = 0;
                return;
            }
            if (modal != seen) {
                seen = modal;
                ticks = 0;
                modals.push_back(program.nameOfWindow(modal));
            }
            if (++ticks == 2) {
                if (answer)
                    answer(program, *modal);
                else
                    kit::EventScript(*modal).keyDown(u"\x1b").keyUp(u"\x1b").schedule();
            } else if (ticks > 40) {
                app.abortModal();
            }
        },
        true);
    kit::RunLoop::currentRunLoop().addTimer(watch, kit::ModalPanelRunLoopMode);
    item.qtAction()->trigger();
    const bool running = program.settle();
    watch->invalidate();
    return running;
}

// One use of a row: where it is chosen, what is done first, what comes of
// it, and a closer look where the kind of change says too little.
struct Use {
    Prep in;
    std::set<std::string> effect;
    std::function<void(Program&)> before = {};
    std::function<std::string(Program&, LayoutDocument*)> check = {};
    // While a modal panel of the row is up: the user's answer (nothing:
    // Escape).
    std::function<void(Program&, kit::Window&)> answer = {};
};

struct Row {
    const char* path;
    // The preparations in which the row is enabled.
    unsigned enabled;
    std::vector<Use> uses;
};

// ---- Steps of a use, done before the row is chosen.

std::function<void(Program&)> first(std::vector<std::string> paths)
{
    return [paths](Program& program) {
        for (const std::string& path : paths)
            chooseRow(program, path);
    };
}

std::function<void(Program&)> keys(std::u16string typed, unsigned flags = 0)
{
    return [typed, flags](Program& program) { program.type(typed, flags); };
}

std::function<void(Program&)> steps(std::vector<std::function<void(Program&)>> all)
{
    return [all](Program& program) {
        for (const auto& step : all)
            step(program);
    };
}

// The file panel's next answer: the file of that name in the test's folder.
std::function<void(Program&)> fileAnswer(const std::string& name)
{
    return [name](Program& program) {
        kit::ScriptedFilePanelHandler::Answer answer;
        answer.paths = {program.path(name)};
        program.files().pushAnswer(answer);
    };
}

std::function<void(Program&)> alertAnswer(int answer)
{
    return [answer](Program& program) { program.alerts().pushAnswer(answer); };
}

// The document in front written to a file of the folder, as another
// program's copy of it would be.
std::function<void(Program&)> storedCopy(const std::string& name)
{
    return [name](Program& program) {
        LayoutDocument* document = Program::documentOf(program.app().keyWindow());
        if (document)
            kit::FileManager::writeFileAtomically(program.path(name), writeDocumentData(*document).value_or(""));
    };
}

// The key window's page view scrolled to the bottom of its document.
void scrollAway(Program& program)
{
    if (PageView* view = Program::viewOf(program.app().keyWindow())) {
        view->scrollPoint(kit::makePoint(0, view->bounds().size.height));
        program.settle();
    }
}

// The panel's close box.
std::function<void(Program&)> closeThePanel(std::string name)
{
    return [name](Program& program) {
        if (auto* panel = dynamic_cast<kit::Window*>(program.delegate()->outlet(name)))
            panel->performClose(nullptr);
        program.settle();
    };
}

// The user's answer to a modal panel: a key.
std::function<void(Program&, kit::Window&)> press(std::u16string typed)
{
    return [typed](Program&, kit::Window& modal) {
        kit::EventScript script(modal);
        for (char16_t key : typed) {
            const std::u16string one(1, key);
            script.keyDown(one).keyUp(one);
        }
        script.schedule();
    };
}

// The first box turned over: a transform Natural Size takes back.
void turnTheBox(Program& program)
{
    if (PageView* view = Program::viewOf(program.app().keyWindow())) {
        view->itemCommands().flipHorizontal(nullptr);
        program.settle();
    }
}

// The file panel's next answer: a picture of the program's resources.
std::function<void(Program&)> placeAnswer(const std::string& name)
{
    return [name](Program& program) {
        kit::ScriptedFilePanelHandler::Answer answer;
        answer.paths = {kit::Bundle::pathForResource(kit::FileManager::stringByDeletingPathExtension(name),
                                                     name.substr(name.rfind('.') + 1))};
        program.files().pushAnswer(answer);
    };
}

// ---- Closer looks: empty when right, else what is wrong.

using Check = std::function<std::string(Program&, LayoutDocument*)>;

Check not_(Check check, std::string wrong)
{
    return [check, wrong](Program& program, LayoutDocument* document) {
        return check(program, document).empty() ? wrong : std::string();
    };
}

Item* selectedItem(LayoutDocument* document)
{
    const auto items = document ? document->selection().selected() : std::vector<Item*>{};
    return items.empty() ? nullptr : items.front();
}

std::string selectedBoxIsLocked(Program&, LayoutDocument* document)
{
    Item* box = selectedItem(document);
    if (!box)
        return "nothing is selected";
    return box->isLocked() ? "" : "the selected box is not locked";
}

std::string boxIsNatural(Program&, LayoutDocument* document)
{
    Item* box = selectedItem(document);
    if (!box)
        return "nothing is selected";
    return box->isTransformed() ? "the box is still turned" : "";
}

// The selected box mirrored left to right (direction 1) or top to bottom.
std::function<std::string(Program&, LayoutDocument*)> boxIsFlipped(int direction)
{
    return [direction](Program&, LayoutDocument* document) -> std::string {
        Item* box = selectedItem(document);
        if (!box)
            return "nothing is selected";
        float m[4];
        box->getMatrix(m);
        const bool flipped = direction == 1 ? m[0] < 0 && m[3] > 0 : m[0] > 0 && m[3] < 0;
        return flipped ? "" : "the box is not mirrored that way";
    };
}

// The words of the document's main text, paragraphs on lines of their own.
std::string textOf(LayoutDocument* document)
{
    if (!document || document->flows().empty())
        return "";
    std::string text;
    for (const auto& paragraph : document->flows().front()->paragraphList()) {
        if (!text.empty())
            text += "\n";
        std::string line;
        for (int i = 0; i < paragraph->wordCount(); ++i)
            if (const TextWord* word = paragraph->wordAtIndex(i); word && !word->isSpecial() && word->length() > 0)
                line += (line.empty() ? "" : " ") + std::string(word->text(), std::size_t(word->length()));
        text += line;
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

Check textIs(std::string wanted)
{
    return [wanted](Program&, LayoutDocument* document) {
        const std::string text = textOf(document);
        return text == wanted ? std::string() : "the text is \"" + text + "\", not \"" + wanted + "\"";
    };
}

Check findTextIs(std::string wanted)
{
    return [wanted](Program& program, LayoutDocument*) -> std::string {
        auto* find = dynamic_cast<PanelFind*>(program.delegate()->outlet("findPanel"));
        if (!find || !find->findField())
            return "there is no find panel";
        const std::string text = find->findField()->stringValue();
        return text == wanted ? std::string() : "the find panel looks for \"" + text + "\"";
    };
}

Check isSavedAs(std::string name)
{
    return [name](Program& program, LayoutDocument* document) -> std::string {
        if (!document || document->filename() != program.path(name))
            return "the document is not named " + name;
        return document->isEdited() ? "the document is still edited" : "";
    };
}

std::string isUntitledDocumentInFront(Program& program, LayoutDocument*)
{
    LayoutDocument* made = Program::documentOf(program.app().keyWindow());
    if (!made)
        return "no document in front";
    if (made->named() || made->isTemplate())
        return "the document in front is " + made->filename() + (made->isTemplate() ? ", a template" : "");
    return "";
}

std::string isTemplateInFront(Program& program, LayoutDocument*)
{
    LayoutDocument* made = Program::documentOf(program.app().keyWindow());
    if (!made)
        return "no document in front";
    return made->isTemplate() ? "" : "the document in front is not the template";
}

// A header (or footer) column that the first page shows.
Check showsOnThePage(bool header)
{
    return [header](Program&, LayoutDocument* document) -> std::string {
        if (!document)
            return "no document";
        const DocumentMasters& masters = document->masters();
        const int first = document->pageList().firstPageNum();
        const Item* shown = header ? masters.headerItemForPageNumber(first) : masters.footerItemForPageNumber(first);
        return shown ? "" : "the first page shows no column of it";
    };
}

// The header (or footer) column made goes on odd (2) or even (1) pages:
// the first page, odd, shows it only then.
Check goesOnPages(bool header, int placement)
{
    return [header, placement](Program&, LayoutDocument* document) -> std::string {
        if (!document)
            return "no document";
        const DocumentMasters& masters = document->masters();
        const std::vector<TextWordSpecial*>& markers = header ? masters.headers() : masters.footers();
        const Item* made = markers.empty() ? nullptr : dynamic_cast<Item*>(markers.back()->objectReference());
        if (!made)
            return "no column was made";
        if (made->masterFlags() != placement)
            return "the column goes on pages of code " + std::to_string(made->masterFlags());
        const Item* shown = header ? masters.headerItemForPageNumber(1) : masters.footerItemForPageNumber(1);
        return (shown == made) == (placement == 2) ? "" : "the first page shows it wrongly";
    };
}

Check lineWidthCheck(float width, int sign)
{
    return [width, sign](Program&, LayoutDocument* document) -> std::string {
        Item* box = selectedItem(document);
        if (!box)
            return "nothing is selected";
        const float now = box->lineWidth();
        const bool right = sign < 0 ? now < width : sign > 0 ? now > width : std::fabs(now - width) < 0.001f;
        return right ? "" : "the line is " + std::to_string(now) + " wide";
    };
}
Check lineWidthIs(float width) { return lineWidthCheck(width, 0); }
Check lineWidthBelow(float width) { return lineWidthCheck(width, -1); }
Check lineWidthAbove(float width) { return lineWidthCheck(width, 1); }

Check fillIs(float r, float g, float b)
{
    return [r, g, b](Program&, LayoutDocument* document) -> std::string {
        Item* box = selectedItem(document);
        const StyleGraphic* style = box ? box->graphicStyle() : nullptr;
        const kit::ColorRef color = style ? style->fillColor() : nullptr;
        if (!box || !box->hasFill() || !color)
            return "the box is not filled";
        float cr = 0, cg = 0, cb = 0;
        color->getRed(cr, cg, cb);
        const auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
        if (near(cr, r) && near(cg, g) && near(cb, b))
            return "";
        return "the box is filled with " + std::to_string(cr) + " " + std::to_string(cg) + " " + std::to_string(cb);
    };
}

// The word processor pastes copied items as their picture: a placed
// graphic in front of the page's items, selected.
std::string isPastedPicture(Program&, LayoutDocument* document)
{
    Page* page = document ? document->pageList().pageAt(0) : nullptr;
    Item* pasted = selectedItem(document);
    if (!page || !pasted)
        return "nothing is selected";
    if (page->pageItems().empty() || page->pageItems().back().get() != pasted)
        return "the selection is not in front of the page's items";
    return dynamic_cast<PlacedItem*>(pasted) ? "" : "the pasted item is a " + pasted->className();
}

std::string isNotFilled(Program&, LayoutDocument* document)
{
    Item* box = selectedItem(document);
    if (!box)
        return "nothing is selected";
    return box->hasFill() ? "the box is filled" : "";
}

// The selected item's frame line, of that colour.
Check lineIs(float r, float g, float b)
{
    return [r, g, b](Program&, LayoutDocument* document) -> std::string {
        Item* item = selectedItem(document);
        const StyleGraphic* style = item ? item->graphicStyle() : nullptr;
        const kit::ColorRef color = style ? style->lineColor() : nullptr;
        if (!item || !item->hasLine() || !color)
            return "the item has no line";
        float cr = 0, cg = 0, cb = 0;
        color->getRed(cr, cg, cb);
        const auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
        if (!(near(cr, r) && near(cg, g) && near(cb, b)))
            return "the line is " + std::to_string(cr) + " " + std::to_string(cg) + " " + std::to_string(cb);
        return item->hasFill() ? "the item took a fill" : "";
    };
}

std::string isNotLined(Program&, LayoutDocument* document)
{
    Item* item = selectedItem(document);
    if (!item)
        return "nothing is selected";
    return item->hasLine() ? "the item still has a line" : "";
}

// A picture of the program's resources on the first page, selected alone,
// its frame line made 4 points wide through Format > Line.
void aPictureWithALine(Program& program)
{
    LayoutDocument* document = Program::documentOf(program.app().keyWindow());
    Page* page = document ? document->pageList().pageAt(0) : nullptr;
    std::shared_ptr<PlacedItem> picture =
        page ? PlacedItem::initWithContentsOfFile(kit::Bundle::pathForResource("Anchor", "tiff"), false) : nullptr;
    if (!picture)
        return;
    picture->setFrame(kit::makeRect(300, 500, 100, 100), false);
    Item* placed = picture.get();
    page->addItems(std::move(picture));
    document->selection().setSelection({placed}, document->display().mainView());
    program.settle();
    chooseRow(program, "Format/Line/4");
}

// The selected box's place in its page's stacking order.
Check boxIsAt(std::size_t index)
{
    return [index](Program&, LayoutDocument* document) -> std::string {
        Item* box = selectedItem(document);
        Page* page = document ? document->pageList().pageAt(0) : nullptr;
        if (!box || !page)
            return "nothing is selected";
        const auto& items = page->pageItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == box)
                return i == index ? "" : "the box is at " + std::to_string(i);
        return "the box is not on the first page";
    };
}

// The selection is one group of that many items (0: no group, the items).
Check isGroupOf(std::size_t members)
{
    return [members](Program&, LayoutDocument* document) -> std::string {
        const auto items = document ? document->selection().selected() : std::vector<Item*>{};
        auto* group = items.size() == 1 ? dynamic_cast<ItemGroup*>(items.front()) : nullptr;
        if (members == 0)
            return !group && items.size() == 2 ? "" : std::to_string(items.size()) + " items are selected";
        if (!group)
            return std::to_string(items.size()) + " items are selected, not a group";
        return group->items().size() == members ? "" : "the group holds " + std::to_string(group->items().size());
    };
}

// The page-layout document's two boxes on its first page: the one at
// y 600 (the one selected alone) and the one at y 500, still there or not.
Check boxesLeft(bool first, bool second)
{
    return [first, second](Program&, LayoutDocument* document) -> std::string {
        Page* page = document ? document->pageList().pageAt(0) : nullptr;
        if (!page)
            return "there is no first page";
        const auto there = [page](float y) {
            return std::any_of(page->pageItems().begin(), page->pageItems().end(), [y](const auto& item) {
                return dynamic_cast<ItemBox*>(item.get()) && item->frame().origin.x == 100 &&
                       item->frame().origin.y == y;
            });
        };
        std::string wrong;
        if (there(600) != first)
            wrong += first ? "the selected box is gone" : "the selected box is still on the page";
        if (there(500) != second)
            wrong += std::string(wrong.empty() ? "" : ", ") + (second ? "the other box is gone" : "the other box stays");
        return wrong;
    };
}

// Every unlocked item of the first page is selected.
std::string isAllOfThePage(Program&, LayoutDocument* document)
{
    Page* page = document ? document->pageList().pageAt(0) : nullptr;
    if (!page)
        return "there is no first page";
    const auto items = document->selection().selected();
    std::size_t unlocked = 0;
    for (const auto& item : page->pageItems())
        if (!item->isLocked()) {
            ++unlocked;
            if (std::find(items.begin(), items.end(), item.get()) == items.end())
                return "an item of the page is left out";
        }
    return items.size() == unlocked ? "" : std::to_string(items.size()) + " items are selected";
}

PageView* mainViewOf(LayoutDocument* document)
{
    return document ? dynamic_cast<PageView*>(document->display().mainView()) : nullptr;
}

// The selected items' bounds, in the view.
kit::Rect selectedBounds(PageView& view)
{
    kit::Rect bounds{};
    view.gestures().getSelectedBounds(view.document()->selection().selected(), &bounds);
    return bounds;
}

// The view zoomed in on the selected box: it is wholly seen and fills the
// view's width or height.
std::string selectionFillsTheView(Program&, LayoutDocument* document)
{
    PageView* view = mainViewOf(document);
    if (!view)
        return "the document has no view";
    const kit::Rect seen = view->visibleRect();
    const kit::Rect selected = selectedBounds(*view);
    if (view->zoom() <= 1.0f)
        return "the view's zoom is " + std::to_string(view->zoom());
    if (!kit::containsRect(seen, selected))
        return "the selection is not wholly seen";
    if (selected.size.width < 0.8f * seen.size.width && selected.size.height < 0.8f * seen.size.height)
        return "the selection fills little of the view";
    return "";
}

// The window cut down to the selected box, at the same zoom: no larger
// than the box with a small border (the window keeps its least size).
std::string windowWrapsTheSelection(Program&, LayoutDocument* document)
{
    PageView* view = mainViewOf(document);
    kit::Window* window = view ? view->window() : nullptr;
    if (!window)
        return "the document has no window";
    const kit::Rect selected = selectedBounds(*view);
    const kit::Rect frame = window->frame();
    const float zoom = view->zoom();
    // A point over the least size for rounding to whole pixels.
    if (frame.size.width > std::max(256.0f, selected.size.width * zoom + 60.0f) + 1.0f ||
        frame.size.height > std::max(140.0f, selected.size.height * zoom + 80.0f) + 1.0f)
        return "the window is " + std::to_string(frame.size.width) + "x" + std::to_string(frame.size.height);
    return "";
}

// The view shows the page of that index most.
Check showsPage(int index)
{
    return [index](Program&, LayoutDocument* document) -> std::string {
        PageView* view = mainViewOf(document);
        Page* shown = view ? view->mostVisiblePage() : nullptr;
        if (!shown)
            return "the view shows no page";
        return shown == document->pageList().pageAt(index)
                   ? ""
                   : "the view shows page number " + std::to_string(shown->relativePageNumber());
    };
}

// ---- The typed text, "Hello world", its second word selected: what a row
// did to the selected word, measured against the first.

// The index of the word of that text in the first paragraph; -1 for none.
int wordIndexOf(const TextParagraph* paragraph, const std::string& text)
{
    for (int i = 0; paragraph && i < paragraph->wordCount(); ++i)
        if (const TextWord* word = paragraph->wordAtIndex(i); word && !word->isSpecial() && word->length() > 0) {
            std::string letters(word->text(), std::size_t(word->length()));
            while (!letters.empty() && letters.back() == ' ')
                letters.pop_back();
            if (letters == text)
                return i;
        }
    return -1;
}

TextParagraph* firstParagraph(LayoutDocument* document)
{
    if (!document || document->flows().empty())
        return nullptr;
    return document->flows().front()->firstParagraph();
}

// The character style of the word's second letter.
StyleChar* styleOfWord(LayoutDocument* document, const std::string& text)
{
    TextParagraph* paragraph = firstParagraph(document);
    const int index = wordIndexOf(paragraph, text);
    if (index < 0)
        return nullptr;
    textPoint at{0, index, 2};
    return document->flows().front()->styleCharAt(&at);
}

using WordLook = std::function<std::string(const StyleChar& selected, const StyleChar& other)>;

// "world" (the selection) against "Hello" (left alone).
Check selectedWord(WordLook look)
{
    return [look](Program&, LayoutDocument* document) -> std::string {
        const StyleChar* world = styleOfWord(document, "world");
        const StyleChar* hello = styleOfWord(document, "Hello");
        if (!world || !hello)
            return "the typed words are gone: \"" + textOf(document) + "\"";
        return look(*world, *hello);
    };
}

int traitsOf(const StyleChar& style) { return style.font() ? style.font()->traits() : 0; }

Check selectedWordHasTrait(int trait, bool has)
{
    return selectedWord([trait, has](const StyleChar& world, const StyleChar& hello) -> std::string {
        if (traitsOf(hello) & trait)
            return "the word before the selection took the trait";
        if (bool(traitsOf(world) & trait) != has)
            return std::string("the selected word is ") + (has ? "without" : "with") + " the trait " +
                   std::to_string(trait);
        return "";
    });
}

// The sign of (the selected word's value - the other word's).
Check selectedWordCompares(std::function<float(const StyleChar&)> value, int sign, std::string what)
{
    return selectedWord([value, sign, what](const StyleChar& world, const StyleChar& hello) -> std::string {
        const float a = value(world), b = value(hello);
        const bool right = sign < 0 ? a < b : sign > 0 ? a > b : std::fabs(a - b) < 0.001f;
        if (right)
            return "";
        return "the selected word's " + what + " is " + std::to_string(a) + " beside " + std::to_string(b);
    });
}
Check selectedWordIsBigger(int sign)
{
    return selectedWordCompares([](const StyleChar& s) { return s.pointSize(); }, sign, "size");
}
Check selectedWordIsRaised(int sign)
{
    return selectedWordCompares([](const StyleChar& s) { return s.vertical(); }, sign, "baseline shift");
}
Check selectedWordIsTracked(int sign)
{
    return selectedWordCompares([](const StyleChar& s) { return s.tracking(); }, sign, "tracking");
}

// The attribute bit (underline 0x10 and the others) on the selection only.
Check selectedWordHasAttribute(unsigned short bit)
{
    return selectedWord([bit](const StyleChar& world, const StyleChar& hello) -> std::string {
        if (hello.special() & bit)
            return "the word before the selection took the attribute";
        return world.special() & bit ? "" : "the selected word is without the attribute " + std::to_string(bit);
    });
}

Check selectedWordIsColoured(float r, float g, float b)
{
    return selectedWord([r, g, b](const StyleChar& world, const StyleChar& hello) -> std::string {
        float hr = 0, hg = 0, hb = 0;
        if (hello.color())
            hello.color()->getRed(hr, hg, hb);
        float wr = -1, wg = -1, wb = -1;
        if (world.color())
            world.color()->getRed(wr, wg, wb);
        const auto near = [](float x, float y) { return std::fabs(x - y) < 0.01f; };
        if (!(near(wr, r) && near(wg, g) && near(wb, b)))
            return "the selected word is coloured " + std::to_string(wr) + " " + std::to_string(wg) + " " +
                   std::to_string(wb);
        if (hello.color() && world.color() && hello.color()->isEqual(*world.color()) && !(near(r, 0) && near(g, 0) && near(b, 0)))
            return "the word before the selection took the colour";
        return "";
    });
}

// The text selection is the word "world", whole.
std::string selectsTheSecondWord(Program&, LayoutDocument* document)
{
    TextFlow* flow = document ? document->selection().activeTextFlow() : nullptr;
    const TextSelection* selection = flow ? flow->textSelection() : nullptr;
    if (!selection)
        return "no text is selected";
    const int world = wordIndexOf(firstParagraph(document), "world");
    const textPoint& from = selection->start();
    const textPoint& to = selection->end();
    if (from.paragraph == 0 && from.word == world && from.letter == 0 && to.paragraph == 0 && to.word == world &&
        to.letter == 5)
        return "";
    return "the selection is " + std::to_string(from.paragraph) + "." + std::to_string(from.word) + "." +
           std::to_string(from.letter) + " to " + std::to_string(to.paragraph) + "." + std::to_string(to.word) + "." +
           std::to_string(to.letter);
}

// The first paragraph's format.
Check paragraphIs(std::function<std::string(const StyleParagraph&)> look)
{
    return [look](Program&, LayoutDocument* document) -> std::string {
        TextParagraph* paragraph = firstParagraph(document);
        const StyleParagraph* style = paragraph ? paragraph->paragraphStyle() : nullptr;
        return style ? look(*style) : "there is no paragraph";
    };
}

Check alignmentIs(int alignment)
{
    return paragraphIs([alignment](const StyleParagraph& style) -> std::string {
        return style.alignment() == alignment ? "" : "the paragraph is aligned " + std::to_string(style.alignment());
    });
}

// The stored leading: a fixed one in points, an automatic one as 111110
// plus its adjustment; sign -1 or 1: below or above that.
Check leadingIs(float leading, int sign = 0)
{
    return paragraphIs([leading, sign](const StyleParagraph& style) -> std::string {
        const float now = style.absoluteLeading();
        const bool right = sign < 0 ? now < leading : sign > 0 ? now > leading : std::fabs(now - leading) < 0.001f;
        return right ? "" : "the paragraph's leading is " + std::to_string(now);
    });
}

// The left indent, the first line's delta and the right indent: 0 for
// none, 1 for some (a hanging indent: a delta of minus the left indent).
Check indentsAre(int left, int hanging, int right)
{
    return paragraphIs([left, hanging, right](const StyleParagraph& style) -> std::string {
        const bool leftRight = (style.indentLeft() > 0) == bool(left);
        const bool hangingRight =
            hanging ? style.indentDeltaFirst() < 0 && std::fabs(style.indentDeltaFirst() + style.indentLeft()) < 0.001f
                    : style.indentDeltaFirst() == 0;
        const bool rightRight = (style.indentRight() > 0) == bool(right);
        if (leftRight && hangingRight && rightRight)
            return "";
        return "the indents are " + std::to_string(style.indentLeft()) + " " + std::to_string(style.indentDeltaFirst()) +
               " " + std::to_string(style.indentRight());
    });
}

// The selected word gave way to a date or a time (Return takes the panel's
// fixed text): "Hello" and then digits.
Check selectionGaveWayToDigits(std::string what)
{
    return [what](Program&, LayoutDocument* document) -> std::string {
        const std::string text = textOf(document);
        const bool digits = text.rfind("Hello ", 0) == 0 &&
                            std::any_of(text.begin() + 6, text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || text.find("world") != std::string::npos)
            return "the text is \"" + text + "\", with no " + what + " in place of the selection";
        return "";
    };
}

// The document's main view shows it at that zoom (2: 200 percent).
Check zoomIs(float zoom)
{
    return [zoom](Program&, LayoutDocument* document) -> std::string {
        auto* view = document ? dynamic_cast<PageView*>(document->display().mainView()) : nullptr;
        if (!view)
            return "the document has no view";
        return std::fabs(view->zoom() - zoom) < 0.001f ? "" : "the view's zoom is " + std::to_string(view->zoom());
    };
}

// A special word of one of those types in the first paragraph.
Check hasSpecialWord(std::set<int> types, std::string what)
{
    return [types, what](Program&, LayoutDocument* document) -> std::string {
        TextFlow* flow = document && !document->flows().empty() ? document->flows().front() : nullptr;
        for (int p = 0; flow && p < flow->paragraphCount(); ++p)
            if (const TextParagraph* paragraph = flow->paragraphAtIndex(p))
                for (int i = 0; i < paragraph->wordCount(); ++i)
                    if (const TextWord* word = paragraph->wordAtIndex(i); word && types.count(word->wordType()))
                        return "";
        return "the text holds no " + what;
    };
}

// ---- The rows: when each is enabled, and what choosing it does. Choosing
// a row whose enabled state is off does nothing (the menu refuses it).

constexpr char16_t Left = char16_t(kit::LeftArrowFunctionKey);
constexpr char16_t Right = char16_t(kit::RightArrowFunctionKey);

// Another document window in front: the word processor's again through
// the Windows menu is a change of the key window.
const std::function<void(Program&)> aSecondDocument = first({"Document/New"});

const std::vector<Row>& table()
{
    using S = std::set<std::string>;
    static const std::vector<Row> rows = {
        // ---- Info
        // Panels come forward over the document window. The desktop gives
        // the keys to a panel that comes on the screen unless it is a
        // palette that takes them only when needed.
        {"Info/About Scrivly...", Always, {{WordsIdle, S{"shows infoPanel", "key infoPanel"}}}},
        {"Info/Show Info Panel", Always, {{WordsIdle, S{"shows infoPanel", "key infoPanel"}}}},
        {"Info/Preferences...", Always, {{WordsIdle, S{"shows preferencesPanel", "key preferencesPanel"}}}},
        {"Info/Help", Always, {{NoDocument, S{"opens GettingStarted.html"}}}},

        // ---- Document
        {"Document/New", Always,
         {{NoDocument, S{"new document", "key document window"}},
          {WordsIdle, S{"new document", "key document window"}}}},
        {"Document/New from Template...", Always,
         {{WordsIdle, S{"file panel Open", "new document", "key document window"},
           steps({storedCopy("letter.syt"), fileAnswer("letter.syt")}), isUntitledDocumentInFront}}},
        {"Document/Open...", Always,
         {{NoDocument, S{"file panel Open"}},
          {WordsIdle, S{"file panel Open", "new document", "key document window"},
           steps({storedCopy("letter.syb"), fileAnswer("letter.syb")})}}},
        {"Document/Open Template...", Always,
         {{WordsIdle, S{"file panel Open", "new document", "key document window"},
           steps({storedCopy("letter.syt"), fileAnswer("letter.syt")}), isTemplateInFront}}},
        {"Document/Save", WithDocument,
         {{WordsEditing, S{"file panel Save", "writes saved.syb"}, fileAnswer("saved.syb"), isSavedAs("saved.syb")}}},
        {"Document/Save As...", WithDocument,
         {{WordsEditing, S{"file panel Save", "writes saved.syb"}, fileAnswer("saved.syb"), isSavedAs("saved.syb")}}},
        {"Document/Save As Template...", WithDocument,
         {{WordsEditing, S{"file panel Save", "writes saved.syt"}, fileAnswer("saved.syt")}}},
        {"Document/Save To...", WithDocument,
         {{WordsEditing, S{"file panel Save", "writes copy.syb"}, fileAnswer("copy.syb")}}},
        {"Document/Save All", WithDocument,
         {{WordsEditing, S{"file panel Save", "writes saved.syb"}, fileAnswer("saved.syb")},
          // Nothing of the page layout was changed.
          {LayoutOne, S{}}}},
        // Enabled once the document has a file; the saved text comes back.
        {"Document/Revert to Saved", Never,
         {{WordsEditing, S{"alert Revert", "closed", "new document"},
           steps({fileAnswer("saved.syb"), first({"Document/Save"}), keys(u"!")}), textIs("Hello world")}}},
        // The user does not save the changes.
        {"Document/Close", WithDocument,
         {{WordsEditing, S{"alert Save", "closed", "key none"}, alertAnswer(kit::AlertAlternateReturn)},
          {LayoutOne, S{"closed", "key none"}}}},
        {"Document/Page Layout...", WithDocument, {{WordsIdle, S{"modal NSPageLayout"}}}},
        {"Document/Paper...", WithDocument, {{LayoutOne, S{"modal NSPageLayout"}}}},
        {"Document/Print...", WithDocument, {{WordsIdle, S{"modal NSPrintPanel"}}}},
        {"Document/Mail Merge\u2026", Always, {{WordsIdle, S{"shows mergePanel", "key mergePanel"}}}},

        // ---- Edit
        // Nothing to undo in any preparation: typing keeps no record, and
        // while editing the row is Undelete with nothing deleted.
        {"Edit/Undo", Never,
         {{LayoutOne, S{"document"}, first({"Arrange/Lock"}), not_(selectedBoxIsLocked, "the box is still locked")},
          {LayoutOne, S{"document"}, first({"Format/Line/8", "Format/Line/Thicker"}), lineWidthIs(8.0f)},
          // Undelete: the deleted word comes back.
          {WordsEditing, S{"document"}, first({"Edit/Delete"}), textIs("Hello world")}}},
        {"Edit/Redo", Never,
         {{LayoutOne, S{"document"}, first({"Arrange/Lock", "Edit/Undo"}), selectedBoxIsLocked}}},
        {"Edit/Cut", WithSelection,
         {{LayoutOne, S{"document", "pasteboard NSGeneralPboard", "selection"}, {}, boxesLeft(false, true)},
          {WordsEditing, S{"document", "pasteboard NSGeneralPboard", "selection"}, {}, textIs("Hello")}}},
        {"Edit/Copy", WithSelection,
         {{LayoutOne, S{"pasteboard NSGeneralPboard"}}, {WordsEditing, S{"pasteboard NSGeneralPboard"}}}},
        // The pasteboard is empty in every preparation.
        {"Edit/Paste", Never,
         {{LayoutOne, S{"document"}, first({"Edit/Copy"}), isPastedPicture},
          {WordsEditing, S{"document"}, steps({first({"Edit/Copy"}), keys(std::u16string(1, Right))}),
           textIs("Hello worldworld")}}},
        // A link is to the file the items were copied from: an untitled
        // document has none.
        {"Edit/Paste and Link", WithDocument, {{LayoutOne, S{"beep"}, first({"Edit/Copy"})}}},
        {"Edit/Delete", WithSelection,
         {{LayoutOne, S{"document", "selection"}, {}, boxesLeft(false, true)},
          {WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {}, textIs("Hello")}}},
        // The word processor edits the first page's text before it selects.
        {"Edit/Select All", WithDocument,
         {{WordsEditing, S{"selection"}}, {LayoutOne, S{"document", "selection"}, {}, isAllOfThePage}}},
        {"Edit/Copy Font", WithDocument, {{WordsEditing, S{"pasteboard NSFontPboard"}}}},
        // The bold word takes its copied face back.
        {"Edit/Paste Font", WithDocument,
         {{WordsEditing, S{"document"}, first({"Edit/Copy Font", "Format/Font/Bold"}),
           selectedWordHasTrait(kit::BoldFontMask, false)}}},
        {"Edit/Copy Ruler", WordsEditing, {{WordsEditing, S{"pasteboard Paragraph Pasteboard Type"}}}},
        {"Edit/Paste Ruler", WordsEditing,
         {{WordsEditing, S{"document"}, first({"Edit/Copy Ruler", "Format/Text/Indent Left In"}),
           indentsAre(0, 0, 0)}}},
        {"Edit/Copy Paragraph Style", WordsEditing, {{WordsEditing, S{"pasteboard Paragraph Pasteboard Type"}}}},
        {"Edit/Paste Paragraph Style", WordsEditing,
         {{WordsEditing, S{"document"}, first({"Edit/Copy Paragraph Style", "Format/Text/Align Right"}),
           alignmentIs(0)}}},
        {"Edit/Copy Dimensions", WithDocument, {{LayoutOne, S{"pasteboard NSGeneralPboard"}}}},
        {"Edit/Copy Graphics", WithDocument, {{LayoutOne, S{"pasteboard NSGeneralPboard"}}}},
        {"Edit/Find...", Always, {{WordsIdle, S{"shows findPanel", "key findPanel"}}}},
        // The selected word is looked for again from the start of the text
        // (the paragraph stores the word its caret is in) and from its end.
        // Before the find panel is made there is nothing to look for.
        {"Edit/Find Next", WithDocument,
         {{WordsEditing, S{"document", "selection"},
           steps({first({"Edit/Enter Selection"}), keys(std::u16string(11, Left))}), selectsTheSecondWord},
          {WordsEditing, S{}}}},
        {"Edit/Find Previous", WithDocument,
         {{WordsEditing, S{"selection"}, steps({first({"Edit/Enter Selection"}), keys(std::u16string(1, Right))}),
           selectsTheSecondWord},
          {LayoutOne, S{}}}},
        {"Edit/Enter Selection", WithDocument, {{WordsEditing, S{}, {}, findTextIs("world")}}},
        {"Edit/Jump to Selection", WithDocument, {{WordsEditing, S{"view"}, scrollAway}}},
        {"Edit/Spelling...", Always, {{WordsIdle, S{"shows spellPanel", "key spellPanel"}}}},
        // The suggestion panel's bundle is not built.
        {"Edit/Suggestions...", Always, {{NoDocument, S{"alert Warning"}}}},
        {"Edit/Word Count", WordsEditing, {{WordsEditing, S{"alert Word Count"}}}},

        // ---- Format > Font
        {"Format/Font/Font Panel...", Always, {{WordsIdle, S{"shows NSFontPanel"}}}},
        // The traits go through the font manager whether text is edited or
        // not; without edited text nothing takes them.
        {"Format/Font/Bold", WithDocument,
         {{WordsEditing, S{"document"}, {}, selectedWordHasTrait(kit::BoldFontMask, true)},
          {WordsIdle, S{}},
          {LayoutOne, S{}}}},
        {"Format/Font/Italic", WithDocument,
         {{WordsEditing, S{"document"}, {}, selectedWordHasTrait(kit::ItalicFontMask, true)}, {LayoutOne, S{}}}},
        {"Format/Font/Bigger", WithDocument, {{WordsEditing, S{"document"}, {}, selectedWordIsBigger(1)}}},
        {"Format/Font/Smaller", WithDocument, {{WordsEditing, S{"document"}, {}, selectedWordIsBigger(-1)}}},
        // Two-state rows: the next opening shows the other state.
        {"Format/Font/Underline", WordsEditing,
         {{WordsEditing, S{"document", "retitled"}, {}, selectedWordHasAttribute(0x10)}}},
        {"Format/Font/Double Underline", WordsEditing,
         {{WordsEditing, S{"document", "retitled"}, {}, selectedWordHasAttribute(0x20)}}},
        {"Format/Font/Word Underline", WordsEditing,
         {{WordsEditing, S{"document", "retitled"}, {}, selectedWordHasAttribute(0x800)}}},
        {"Format/Font/Strikeout", WordsEditing,
         {{WordsEditing, S{"document", "retitled"}, {}, selectedWordHasAttribute(0x100)}}},
        {"Format/Font/Redline", WordsEditing,
         {{WordsEditing, S{"document", "retitled"}, {}, selectedWordHasAttribute(0x80)}}},
        {"Format/Font/Superscript", WithDocument, {{WordsEditing, S{"document"}, {}, selectedWordIsRaised(1)}}},
        {"Format/Font/Subscript", WithDocument, {{WordsEditing, S{"document"}, {}, selectedWordIsRaised(-1)}}},
        {"Format/Font/Baseline", WithDocument,
         {{WordsEditing, S{"document"}, first({"Format/Font/Superscript"}), selectedWordIsRaised(0)}}},
        {"Format/Font/Tighter", WordsEditing, {{WordsEditing, S{"document"}, {}, selectedWordIsTracked(-1)}}},
        {"Format/Font/Looser", WordsEditing, {{WordsEditing, S{"document"}, {}, selectedWordIsTracked(1)}}},
        {"Format/Font/Use Font Metrics", WithDocument, {{WordsIdle, S{"retitled"}}}},

        // ---- Format > Text
        // The paragraph's alignment: 0 left, 1 right, 2 centred, 3 justified.
        {"Format/Text/Align Left", WithDocument,
         {{WordsEditing, S{"document"}, first({"Format/Text/Align Right"}), alignmentIs(0)}}},
        {"Format/Text/Center", WithDocument, {{WordsEditing, S{"document"}, {}, alignmentIs(2)}}},
        {"Format/Text/Align Right", WithDocument, {{WordsEditing, S{"document"}, {}, alignmentIs(1)}}},
        {"Format/Text/Justify", WithDocument, {{WordsEditing, S{"document"}, {}, alignmentIs(3)}}},
        // The paragraph's leading, automatic (111110 plus an adjustment)
        // to begin with.
        {"Format/Text/Leading/Looser", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(111110, 1)}}},
        {"Format/Text/Leading/Tighter", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(111110, -1)}}},
        {"Format/Text/Leading/Auto -2", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(111108)}}},
        {"Format/Text/Leading/Auto", WithDocument,
         {{WordsEditing, S{"document"}, first({"Format/Text/Leading/24"}), leadingIs(111110)}}},
        {"Format/Text/Leading/Auto +2", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(111112)}}},
        {"Format/Text/Leading/10", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(10)}}},
        {"Format/Text/Leading/12", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(12)}}},
        {"Format/Text/Leading/14", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(14)}}},
        {"Format/Text/Leading/18", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(18)}}},
        {"Format/Text/Leading/24", WithDocument, {{WordsEditing, S{"document"}, {}, leadingIs(24)}}},
        {"Format/Text/Uppercase", WithDocument, {{WordsEditing, S{"document"}, {}, textIs("Hello WORLD")}}},
        {"Format/Text/Lowercase", WithDocument,
         {{WordsEditing, S{"document"}, first({"Format/Text/Uppercase"}), textIs("Hello world")}}},
        {"Format/Text/Capitalize", WithDocument, {{WordsEditing, S{"document"}, {}, textIs("Hello World")}}},
        {"Format/Text/Indent Left In", WithDocument, {{WordsEditing, S{"document"}, {}, indentsAre(1, 0, 0)}}},
        {"Format/Text/Indent Left Out", WithDocument,
         {{WordsEditing, S{"document"}, first({"Format/Text/Indent Left In"}), indentsAre(0, 0, 0)}}},
        {"Format/Text/Indent Right In", WithDocument, {{WordsEditing, S{"document"}, {}, indentsAre(0, 0, 1)}}},
        {"Format/Text/Indent Right Out", WithDocument,
         {{WordsEditing, S{"document"}, first({"Format/Text/Indent Right In"}), indentsAre(0, 0, 0)}}},
        {"Format/Text/Hanging Indent In", WithDocument, {{WordsEditing, S{"document"}, {}, indentsAre(1, 1, 0)}}},
        {"Format/Text/Hanging Indent Out", WithDocument,
         {{WordsEditing, S{"document"}, first({"Format/Text/Hanging Indent In"}), indentsAre(0, 0, 0)}}},
        {"Format/Text/Paragraph Styles...", Always, {{WordsIdle, S{"shows paragraphStylesPanel"}}}},
        {"Format/Text/Tabs...", Always, {{WordsIdle, S{"shows tabsPanel"}}}},
        {"Format/Text/Autonumbering...", WithDocument, {{WordsEditing, S{"modal paragraphNumberingPanel"}}}},
        {"Format/Text/Character Set...", Always, {{WordsIdle, S{"shows characterSetPanel"}}}},

        // ---- Format > Insert: the selected word makes way, into the
        // pasteboard that Undelete reads.
        {"Format/Insert/Date", WordsEditing,
         {{WordsEditing, S{"modal Date and Time"}},
          {WordsEditing, S{"modal Date and Time", "document", "pasteboard ZYNPrivateKillPboard", "selection"}, {},
           selectionGaveWayToDigits("date"), press(u"\r")}}},
        {"Format/Insert/Time", WordsEditing,
         {{WordsEditing, S{"modal Date and Time"}},
          {WordsEditing, S{"modal Date and Time", "document", "pasteboard ZYNPrivateKillPboard", "selection"}, {},
           selectionGaveWayToDigits("time"), press(u"\r")}}},
        {"Format/Insert/Page Number", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {},
           hasSpecialWord({TextWordPageNumber}, "page number")}}},
        {"Format/Insert/Last Page Number", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {},
           hasSpecialWord({TextWordLastPageNumber}, "last page number")}}},
        {"Format/Insert/Page Break", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection", "view"}, {},
           hasSpecialWord({TextWordPageBreak}, "page break")}}},
        {"Format/Insert/Header", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {}, showsOnThePage(true)}}},
        {"Format/Insert/Header on Odd Pages", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {}, goesOnPages(true, 2)}}},
        {"Format/Insert/Header on Even Pages", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {}, goesOnPages(true, 1)}}},
        {"Format/Insert/Footer", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {}, showsOnThePage(false)}}},
        {"Format/Insert/Footer on Odd Pages", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {}, goesOnPages(false, 2)}}},
        {"Format/Insert/Footer on Even Pages", WordsEditing,
         {{WordsEditing, S{"document", "pasteboard ZYNPrivateKillPboard", "selection"}, {}, goesOnPages(false, 1)}}},
        {"Format/Insert/Merge Token...", WordsEditing, {{WordsEditing, S{"shows tokenPanel", "key tokenPanel"}}}},

        // ---- Format > Line: the selected box's line.
        {"Format/Line/Hairline", WithDocument, {{LayoutOne, S{"document"}, {}, lineWidthIs(0.15f)}}},
        {"Format/Line/Thinner", WithDocument,
         {{LayoutOne, S{"document"}, first({"Format/Line/4"}), lineWidthBelow(4.0f)}}},
        {"Format/Line/Thicker", WithDocument,
         {{LayoutOne, S{"document"}, first({"Format/Line/4"}), lineWidthAbove(4.0f)}}},
        {"Format/Line/1", WithDocument, {{LayoutOne, S{"document"}, first({"Format/Line/4"}), lineWidthIs(1.0f)}}},
        {"Format/Line/2", WithDocument, {{LayoutOne, S{"document"}, {}, lineWidthIs(2.0f)}}},
        {"Format/Line/4", WithDocument, {{LayoutOne, S{"document"}, {}, lineWidthIs(4.0f)}}},
        {"Format/Line/8", WithDocument, {{LayoutOne, S{"document"}, {}, lineWidthIs(8.0f)}}},

        // ---- Format > Color: the selected box is filled; a picture, whose
        // fill it covers, takes the colour on its frame line; edited text
        // takes it on the selection. Reversing and taking away act on items.
        // The text and the picture's line are black to begin with.
        {"Format/Color/Black", WithSelection,
         {{LayoutOne, S{"document"}, {}, fillIs(0, 0, 0)},
          {LayoutOne, S{"document"}, steps({aPictureWithALine, first({"Format/Color/Cyan"})}), lineIs(0, 0, 0)},
          {WordsEditing, S{"document"}, first({"Format/Color/Cyan"}), selectedWordIsColoured(0, 0, 0)}}},
        {"Format/Color/Dark Gray", WithSelection,
         {{LayoutOne, S{"document"}, {}, fillIs(1 / 3.0f, 1 / 3.0f, 1 / 3.0f)},
          {LayoutOne, S{"document"}, aPictureWithALine, lineIs(1 / 3.0f, 1 / 3.0f, 1 / 3.0f)},
          {WordsEditing, S{"document"}, {}, selectedWordIsColoured(1 / 3.0f, 1 / 3.0f, 1 / 3.0f)}}},
        {"Format/Color/Light Gray", WithSelection,
         {{LayoutOne, S{"document"}, {}, fillIs(2 / 3.0f, 2 / 3.0f, 2 / 3.0f)},
          {LayoutOne, S{"document"}, aPictureWithALine, lineIs(2 / 3.0f, 2 / 3.0f, 2 / 3.0f)},
          {WordsEditing, S{"document"}, {}, selectedWordIsColoured(2 / 3.0f, 2 / 3.0f, 2 / 3.0f)}}},
        {"Format/Color/White", WithSelection,
         {{LayoutOne, S{"document"}, first({"Format/Color/Black"}), fillIs(1, 1, 1)},
          {LayoutOne, S{"document"}, aPictureWithALine, lineIs(1, 1, 1)},
          {WordsEditing, S{"document"}, {}, selectedWordIsColoured(1, 1, 1)}}},
        {"Format/Color/Cyan", WithSelection,
         {{LayoutOne, S{"document"}, {}, fillIs(0, 1, 1)},
          {LayoutOne, S{"document"}, aPictureWithALine, lineIs(0, 1, 1)},
          {WordsEditing, S{"document"}, {}, selectedWordIsColoured(0, 1, 1)}}},
        {"Format/Color/Magenta", WithSelection,
         {{LayoutOne, S{"document"}, {}, fillIs(1, 0, 1)},
          {LayoutOne, S{"document"}, aPictureWithALine, lineIs(1, 0, 1)},
          {WordsEditing, S{"document"}, {}, selectedWordIsColoured(1, 0, 1)}}},
        {"Format/Color/Yellow", WithSelection,
         {{LayoutOne, S{"document"}, {}, fillIs(1, 1, 0)},
          {LayoutOne, S{"document"}, aPictureWithALine, lineIs(1, 1, 0)},
          {WordsEditing, S{"document"}, {}, selectedWordIsColoured(1, 1, 0)}}},
        {"Format/Color/Reverse", LayoutOne | LayoutTwo,
         {{LayoutOne, S{"document"}, first({"Format/Color/Black"}), fillIs(1, 1, 1)},
          {LayoutOne, S{"document"}, first({"Format/Color/Magenta"}), fillIs(0, 1, 0)},
          {LayoutOne, S{"document"}, steps({aPictureWithALine, first({"Format/Color/Cyan"})}), lineIs(1, 0, 0)}}},
        {"Format/Color/None", LayoutOne | LayoutTwo,
         {{LayoutOne, S{"document"}, first({"Format/Color/Black"}), isNotFilled},
          {LayoutOne, S{"document"}, aPictureWithALine, isNotLined}}},

        // ---- Arrange: the first box, behind the second, over the text.
        {"Arrange/Bring to Front", WithSelection, {{LayoutOne, S{"document"}, {}, boxIsAt(2)}}},
        {"Arrange/Send to Back", WithSelection, {{LayoutOne, S{"document"}, {}, boxIsAt(0)}}},
        {"Arrange/Bring Forward", WithSelection, {{LayoutOne, S{"document"}, {}, boxIsAt(2)}}},
        {"Arrange/Send Backward", WithSelection, {{LayoutOne, S{"document"}, {}, boxIsAt(0)}}},
        {"Arrange/Group", WithSelection, {{LayoutTwo, S{"document", "selection"}, {}, isGroupOf(2)}}},
        {"Arrange/Ungroup", WithSelection,
         {{LayoutTwo, S{"document", "selection"}, first({"Arrange/Group"}), isGroupOf(0)}}},
        {"Arrange/Lock", WithSelection, {{LayoutOne, S{"document"}, {}, selectedBoxIsLocked}}},
        {"Arrange/Unlock", WithSelection,
         {{LayoutOne, S{"document"}, first({"Arrange/Lock"}), not_(selectedBoxIsLocked, "the box is still locked")}}},
        {"Arrange/Natural Size", WithSelection, {{LayoutOne, S{"document"}, turnTheBox, boxIsNatural}}},
        // The word processor places files only into the text being edited.
        {"Arrange/Place...", WordsEditing,
         {{WordsEditing, S{"file panel Place"}},
          {WordsEditing, S{"file panel Place", "document", "pasteboard ZYNPrivateKillPboard", "selection"},
           placeAnswer("Anchor.tiff"), hasSpecialWord({TextWordGraphic}, "picture")}}},
        {"Arrange/Move By...", WithDocument, {{LayoutOne, S{"modal moveByPanel"}}}},
        // The columns of the word processor's pages: a page-layout document
        // has none to set, so the row is off there (the framework's rule
        // would enable it with any document).
        {"Arrange/Columns...", Words, {{WordsIdle, S{"modal Columns"}}}},
        {"Arrange/Links...", Always, {{WordsIdle, S{"shows linksPanel", "key linksPanel"}}}},
        {"Arrange/Flip Horizontally", WithDocument, {{LayoutOne, S{"document"}, {}, boxIsFlipped(1)}}},
        {"Arrange/Flip Vertically", WithDocument, {{LayoutOne, S{"document"}, {}, boxIsFlipped(2)}}},

        // ---- View
        // The document keeps its zoom and place.
        {"View/Zoom...", WithDocument,
         {{WordsIdle, S{"modal zoomPanel"}},
          {WordsIdle, S{"modal zoomPanel", "document", "view"}, {}, zoomIs(2), press(u"\x7f\x7f\x7f" u"200\r")}}},
        {"View/Fit Selection", WithDocument,
         {{LayoutOne, S{"document", "view"}, {}, selectionFillsTheView}, {WordsIdle, S{"alert Zoom", "beep"}}}},
        {"View/Shrink Wrap", WithDocument, {{LayoutOne, S{"document", "view"}, {}, windowWrapsTheSelection}}},
        // Two-state rows, turned once and back.
        {"View/Rulers", WithDocument,
         {{WordsIdle, S{"view", "retitled"}}, {WordsIdle, S{"view", "retitled"}, first({"View/Rulers"})}}},
        {"View/Info Bar", WithDocument,
         {{WordsIdle, S{"view", "retitled"}}, {WordsIdle, S{"view", "retitled"}, first({"View/Info Bar"})}}},
        {"View/Guides", WithDocument, {{WordsIdle, S{"retitled"}}}},
        {"View/Snap to Guides", WithDocument, {{WordsIdle, S{"retitled"}}}},
        {"View/Snap to Rulers", WithDocument, {{WordsIdle, S{"retitled"}}}},
        {"View/Text Frames", WithDocument, {{WordsIdle, S{"retitled"}}}},
        {"View/Graphics", WithDocument, {{WordsIdle, S{"retitled"}}}},
        {"View/Object Links", WithDocument, {{WordsIdle, S{"view"}}}},
        {"View/Text Markers", WithDocument, {{WordsIdle, S{"retitled"}}}},
        {"View/Pages...", Always, {{WordsIdle, S{"shows pagesPanel"}}}},
        {"View/Go to Page...", WithDocument, {{LayoutOne, S{"modal gotoPagesPanel"}}}},
        {"View/Next Page", WithDocument, {{LayoutOne, S{"document", "view"}, {}, showsPage(1)}}},

        // ---- Windows
        // The launch shows the inspector: the user closed it, by its close
        // box or with the others, and it comes back.
        {"Windows/Inspector...", Always,
         {{WordsIdle, S{"shows inspectorPanel"}, closeThePanel("inspectorPanel")},
          {WordsIdle, S{"shows inspectorPanel"}, first({"Windows/Close All Panels"})},
          {WordsIdle, S{}}}},
        {"Windows/Close All Panels", Always,
         {{WordsIdle, S{"hides findPanel", "hides inspectorPanel", "key document window"}, first({"Edit/Find..."})}}},
        {"Windows/<a document window>", WithDocument,
         {{WordsIdle, S{}}, {WordsIdle, S{"key document window"}, aSecondDocument}}},

        // ---- Quit: the text is no longer edited; with changes the user is
        // asked (and cancels); without, the program stores its
        // preferences and ends.
        {"Quit", Always,
         {{WordsEditing, S{"alert Quit", "document", "selection"}, alertAnswer(kit::AlertOtherReturn)},
          {NoDocument, S{"quits", "writes config"}}}},
    };
    return rows;
}

} // namespace

class MenuTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        registerPanelInterfaceFiles();
        Scrivly::initialize();
        TextWord::initialize();
        kit::Font::initialize();
    }

    // Leaves the program as the preparation says.
    static bool prepare(Program& program, Prep prep)
    {
        Scrivly* delegate = program.delegate();
        if (!delegate)
            return false;
        // The launch made an untitled document, its text being edited.
        const std::vector<LayoutDocument*> documents = delegate->documents();
        if (documents.size() != 1)
            return false;
        LayoutDocument* words = documents.front();
        kit::Window* window = Program::windowOf(words);
        if (!window)
            return false;
        switch (prep) {
        case NoDocument:
            program.commandKey(u"w");
            return delegate->documents().empty();
        case WordsIdle:
        case WordsEditing: {
            program.click(*window, kit::makePoint(300, 450));
            program.type(u"Hello world");
            program.type(std::u16string(5, char16_t(kit::LeftArrowFunctionKey)), kit::ShiftKeyMask);
            if (prep == WordsIdle)
                words->toggleTextEditing(words->display().mainView());
            program.settle();
            return program.app().keyWindow() == window &&
                   Program::viewOf(window)->isEditing() == (prep == WordsEditing);
        }
        case LayoutOne:
        case LayoutTwo: {
            std::unique_ptr<LayoutDocument> made = sample::make(delegate, 1500, false);
            LayoutDocument* layout = made.get();
            Page* page = layout->pageList().pageAt(0);
            std::vector<Item*> boxes;
            for (float y : {600.0f, 500.0f}) {
                auto box = std::make_unique<ItemBox>();
                box->setFrame(kit::makeRect(100, y, 120, 60), false);
                boxes.push_back(box.get());
                page->addItems(std::move(box));
            }
            // As a document just opened: nothing to undo.
            if (layout->undoInfo())
                layout->undoInfo()->empty();
            layout->setEdited(false);
            delegate->addDocument(std::move(made));
            layout->display().newView(nullptr, 1, true);
            kit::Window* shown = Program::windowOf(layout);
            if (!shown)
                return false;
            // Only the page layout is left.
            words->setEdited(false);
            words->close(nullptr);
            program.settle();
            shown->makeKeyAndOrderFront(nullptr);
            program.settle();
            if (prep == LayoutOne)
                boxes.resize(1);
            layout->selection().setSelection(boxes, layout->display().mainView());
            program.settle();
            return program.app().keyWindow() == shown && delegate->documents().size() == 1;
        }
        }
        return false;
    }

    // The expected phrases with the string table's texts for its keys.
    static std::set<std::string> expectedText(Program& program, const std::set<std::string>& effect)
    {
        std::set<std::string> out;
        for (const std::string& phrase : effect) {
            if (phrase.rfind("alert ", 0) == 0) {
                const std::string key = phrase.substr(6);
                const std::string text = program.text(key);
                out.insert("alert " + (text == "Missing String Key" ? key : text));
            } else {
                out.insert(phrase);
            }
        }
        return out;
    }

    static std::string join(const std::set<std::string>& phrases)
    {
        std::string out;
        for (const std::string& p : phrases)
            out += (out.empty() ? "" : "; ") + p;
        return out.empty() ? "nothing" : out;
    }

    // Chooses the row as the use says; empty when it did what is expected.
    std::string run(const Row& row, const Use& use)
    {
        Program program(folder_);
        if (!prepare(program, use.in))
            return std::string(" could not prepare: ") + nameOf(use.in);
        if (use.before)
            use.before(program);
        kit::MenuItem* item = program.leaf(row.path);
        if (!item)
            return " the row is not in the menus once prepared";
        // Before anything ran, the row's state is the one of the preparation.
        const bool enabled = item->isEnabled();
        const std::string titleBefore = item->title();
        LayoutDocument* document = Program::documentOf(program.app().keyWindow());
        if (!document)
            document = program.delegate()->mainDocument();
        const Snapshot before = snapshot(program, document);
        std::vector<std::string> modals;
        const bool running = choose(program, *item, modals, use.answer);
        const Snapshot after = snapshot(program, document);
        std::set<std::string> seen = difference(program, before, after);
        for (const std::string& modal : modals)
            seen.insert("modal " + modal);
        if (!running)
            seen.insert("quits");
        else if (kit::MenuItem* again = program.leaf(row.path); again && again->title() != titleBefore)
            seen.insert(again->title() == "Missing String Key" ? "retitled with a missing string key" : "retitled");
        std::string problems;
        if (!use.before && enabled != bool(row.enabled & use.in))
            problems += std::string(" it is ") + (enabled ? "enabled" : "disabled") + ";";
        const std::set<std::string> expected = expectedText(program, use.effect);
        if (seen != expected)
            problems += " it did: " + join(seen) + "; expected: " + join(expected) + ";";
        if (use.check && running) {
            // A document that went (a revert reads a new one) leaves the
            // look to the one in front.
            const auto documents = program.delegate()->documents();
            if (std::find(documents.begin(), documents.end(), document) == documents.end())
                document = Program::documentOf(program.app().keyWindow());
            if (const std::string wrong = use.check(program, document); !wrong.empty())
                problems += " " + wrong + ";";
        }
        return problems;
    }

    // Every use of the rows of the table that pass the filter.
    void chooseRows(const std::function<bool(std::size_t index)>& wanted)
    {
        for (std::size_t i = 0; i < table().size(); ++i) {
            const Row& row = table()[i];
            if (!wanted(i))
                continue;
            for (const Use& use : row.uses) {
                const std::string problems = run(row, use);
                EXPECT_TRUE(problems.empty()) << row.path << ", chosen with " << nameOf(use.in) << ":" << problems;
            }
        }
    }

    // The state of every row in each preparation against the table.
    void validateRows()
    {
        for (Prep prep : Preps) {
            Program program(folder_);
            ASSERT_TRUE(prepare(program, prep)) << nameOf(prep);
            for (const auto& [path, item] : program.leaves()) {
                const auto row = std::find_if(table().begin(), table().end(),
                                              [&](const Row& r) { return path == r.path; });
                if (row == table().end()) {
                    ADD_FAILURE() << path << " (" << item->action() << ") has no expectation in the menu table";
                    continue;
                }
                EXPECT_EQ(item->isEnabled(), bool(row->enabled & prep))
                    << path << " with " << nameOf(prep) << " is " << (item->isEnabled() ? "enabled" : "disabled");
                EXPECT_NE(item->title(), "Missing String Key") << path << " with " << nameOf(prep);
            }
        }
    }

    std::string folder_ = kit::FileManager::uniqueTemporaryPath("menu-table");
};

// Every row of the menus is in the table, and every row of the table in
// the menus (the document-window rows once a document is open).
TEST_F(MenuTable, EveryRowHasAnExpectation)
{
    std::set<std::string> inMenus;
    for (Prep prep : {NoDocument, WordsIdle}) {
        Program program(folder_);
        ASSERT_TRUE(prepare(program, prep));
        for (const auto& [path, item] : program.leaves())
            inMenus.insert(path);
    }
    std::set<std::string> inTable;
    for (const Row& row : table()) {
        EXPECT_TRUE(inTable.insert(row.path).second) << row.path << " is in the table twice";
        EXPECT_TRUE(inMenus.count(row.path)) << row.path << " is in the table but not in the menus";
    }
    for (const std::string& path : inMenus)
        EXPECT_TRUE(inTable.count(path)) << path << " has no expectation in the menu table";
}

TEST_F(MenuTable, EachRowIsEnabledInTheStatesItServes)
{
    validateRows();
}

// The rows in blocks, each its own test, so that they run side by side.
constexpr std::size_t RowBlocks = 6;

class MenuTableRows : public MenuTable, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MenuTableRows, EachRowChangesWhatItNames)
{
    const std::size_t block = GetParam();
    chooseRows([block](std::size_t index) { return index % RowBlocks == block; });
}

INSTANTIATE_TEST_SUITE_P(Blocks, MenuTableRows, ::testing::Range(std::size_t(0), RowBlocks));

