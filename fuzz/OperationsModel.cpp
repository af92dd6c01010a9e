/*
 * Sets up the fuzzing world for each input and tears it down again. It covers process-wide
 * start-up, the trace of operation lines that is printed when a run fails, the checks chosen by an
 * environment variable, and the Model that builds a document, window, page view and text columns.
 * The trace lives in a function static that every input shares, and Trace::reset empties it.
 * initializeProcess must run before any Model is made. Each Model's constructor resets shared
 * application state, and its destructor undoes that state, so nothing from one input reaches the
 * next.
 */
#include "OperationsModel.h"

#include "panels/LinksInspector.h"
#include "panels/LinksPanel.h"
#include "panels/PanelTabs.h"
#include "panels/ParagraphInspector.h"
#include "view/PanelToolbar.h"

#include "FuzzInput.h"
#include "Operations.h"

#include "app/Scrivly.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/ScrollView.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "core/UserDefaults.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "panels/GraphicsInspector.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "view/PageView.h"
#include "view/TimeDateTokenController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>


#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// Defined when Clang's feature test reports AddressSanitizer or UndefinedBehaviorSanitizer, or
// when GCC defines __SANITIZE_ADDRESS__; only then is the death callback installed.
#define SCRIVLY_FUZZ_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SCRIVLY_FUZZ_SANITIZED 1
#endif
#ifdef SCRIVLY_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace fuzz::ops {

// ---- Trace.

namespace {

// A function-local static, built on first use and kept for the whole process, so lines outlive
// each Model.
std::vector<std::string>& lines()
{
    static std::vector<std::string> trace;
    return trace;
}

const char* traceSetting()
{
    // The variable is read once and cached; an empty value counts the same as an unset one.
    static const char* setting = std::getenv("SCRIVLY_FUZZ_TRACE");
    return setting && *setting ? setting : nullptr;
}

} // namespace

void Trace::reset() { lines().clear(); }

void Trace::add(std::string line)
{
    // When tracing is on, each line is echoed as it is added, with the same index format that
    // print uses.
    if (printing())
        std::fprintf(stderr, "  %3zu %s\n", lines().size(), line.c_str());
    lines().push_back(std::move(line));
}

void Trace::print()
{
    std::fprintf(stderr, "operations (%zu):\n", lines().size());
    for (std::size_t i = 0; i < lines().size(); ++i)
        std::fprintf(stderr, "  %3zu %s\n", i, lines()[i].c_str());
}

// printing is true when SCRIVLY_FUZZ_TRACE is set and not empty. checking is false only when its
// value is exactly "only", so "only" echoes the trace but skips every check, and any other value
// does both.
bool Trace::printing() { return traceSetting() != nullptr; }
bool Trace::checking() { return !traceSetting() || std::strcmp(traceSetting(), "only") != 0; }

void failed(const std::string& what)
{
    // If the lines were already echoed as they were added, they are not printed a second time
    // before aborting.
    if (!Trace::printing())
        Trace::print();
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

const Checks& Checks::enabled()
{
    // Parsed once per process. If the variable is unset, Checks keeps its default flags. Otherwise
    // each flag is true only if its name is in the list. Wrapping the list in commas makes names
    // match whole: "audit,layout" becomes ",audit,layout,", so ",layout," is found but a partial
    // name like "lay" is not.
    static const Checks checks = [] {
        Checks c;
        const char* list = std::getenv("SCRIVLY_FUZZ_CHECKS");
        if (!list)
            return c;
        const std::string names = std::string(",") + list + ",";
        auto on = [&](const char* name) { return names.find(std::string(",") + name + ",") != std::string::npos; };
        c.audit = on("audit");
        c.layout = on("layout");
        c.redraw = on("redraw");
        c.save = on("save");
        return c;
    }();
    return checks;
}

// ---- Process set-up.

namespace {

#ifdef SCRIVLY_FUZZ_SANITIZED
// The sanitizer death callback prints the trace, unless it was already echoed line by line.
void printTraceOnDeath()
{
    if (!Trace::printing())
        Trace::print();
}
#endif

kit::Font* fixedFont(float size)
{
    return kit::Font::fontWithName("Fixed-Test", size);
}

// Puts one font on each paragraph's style and on the flow's typing style. times chooses
// Times-Roman at 12, otherwise the fixture font at 10. A null flow or a font that cannot be found
// leaves everything as it was.
void setFonts(TextFlow* flow, bool times)
{
    if (!flow)
        return;
    kit::Font* font = times ? kit::Font::fontWithName("Times-Roman", 12) : fixedFont(10);
    if (!font)
        return;
    for (const auto& paragraph : flow->paragraphList())
        paragraph->paragraphStyle()->setFont(font);
    auto typing = std::make_unique<StyleChar>();
    typing->setFont(font);
    flow->setCharStyle(std::move(typing));
}

} // namespace

void Model::initializeProcess()
{
    // The platform and runtime-directory variables are set only if they are absent (overwrite 0).
    // XDG_CONFIG_HOME always points at the scratch folder (overwrite 1).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", fuzz::scratchFolder().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", fuzz::scratchFolder().c_str(), 0);
    kit::Application::sharedApplication();
    // Time starts from a virtual clock at 0.0, so timed behaviour does not depend on the wall
    // clock.
    kit::Clock::useVirtualClock(0.0);
    kit::UserDefaults::resetStandardUserDefaults();
    registerValueClasses();
    kit::Font::initialize();
    StyleParagraph::initialize();
    StyleGraphic::initialize();
    Item::initialize();
    Page::initialize();
    TextFlow::initialize();
    TextSelection::initialize();
    Scrivly::initialize();
    TextWord::initialize();
    GraphicsInspector::initialize();
    LinksPanel::initialize();
    // The fixture font comes from an AFM file in the source tree. A registration error, or a
    // lookup that still fails afterwards, stops the fuzzer.
    const std::string error =
        kit::Font::registerFontFromAFM(std::string(SCRIVLY_SOURCE_DIR) + "/text/tests/fixtures/Fixed-Test.afm");
    if (!error.empty() || !fixedFont(10))
        fuzz::fail("the fixture font cannot be registered");
#ifdef SCRIVLY_FUZZ_SANITIZED
    __sanitizer_set_death_callback(printTraceOnDeath);
#endif
}

// ---- The model.

Model::Model(std::uint8_t header)
    : wordProcessor_(header & WordProcessor), times_(header & TimesFont)
{
    // Shared application state and the current event modifiers are reset before anything is built,
    // so each input starts from the same state.
    kit::Application& app = kit::Application::sharedApplication();
    app.resetForTesting();
    kit::setCurrentEventModifierFlags(0);
    // Nothing of an earlier input may be pasted into this one.
    for (const char* name : {kit::GeneralPboard, ZYN_PRIVATEKILL})
        kit::Pasteboard::pasteboardWithName(name).declareTypes({}, nullptr);
    // The scripted handlers are held in members and installed for the whole process; the
    // destructor installs null in their place.
    alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
    kit::setAlertHandler(alerts_);
    // No file panel waits for a user: each answers from the script.
    filePanels_ = std::make_shared<kit::ScriptedFilePanelHandler>();
    kit::setFilePanelHandler(filePanels_);
    // The pictures an input places live in a folder of its own.
    folder_ = fuzz::scratchFolder() + "/files";
    // The folder is removed and made again, so it starts empty for each input.
    kit::FileManager::removeFileAtPath(folder_);
    kit::FileManager::createDirectoryAtPath(folder_);
    TimeDateTokenController::runner() = nullptr;
    TextFlow::setLastKeyWasUpDown(false);

    // The WordProcessor header bit chooses the Scrivly delegate and a master text column on the
    // first page. Otherwise the Layvane delegate is used, with two columns on pages 0 and 1 joined
    // into one chain.
    delegate_ = wordProcessor_ ? std::make_unique<Scrivly>() : std::make_unique<Layvane>();
    document_ = std::make_unique<LayoutDocument>(delegate_.get());
    document_->pageList().setPageSize(kit::makeSize(612, 792));
    document_->setup();
    // The TallColumns bit makes every column 160 points tall instead of 48; all columns are 180
    // wide, at (72, 72).
    const float height = (header & TallColumns) ? 160.0f : 48.0f;
    const kit::Rect frame = kit::makeRect(72, 72, 180, height);
    if (wordProcessor_) {
        auto master = std::make_shared<TextItem>();
        master->setFrame(frame, false);
        master->setAutoFlowText(true);
        master->setMasterFlags(3);
        TextItem* raw = master.get();
        document_->masters().addMasterItem(std::move(master));
        document_->pageList().pageAt(0)->pushTextMaster(document_.get(), raw, false);
    } else {
        document_->pageList().addPages(1, 1);
        std::shared_ptr<TextItem> first = newColumn(frame), second = newColumn(frame);
        document_->pageList().pageAt(0)->addItems(first, false);
        document_->pageList().pageAt(1)->addItems(second, false);
        first->joinColumn(second.get());
        TextFlow* flow = first->flow();
        // The second column's empty paragraph came along: one is enough.
        while (flow->paragraphCount() > 1)
            flow->removeParagraph(flow->lastParagraph());
        flow->setCurrentParagraph(flow->firstParagraph());
    }
    // Fonts go on every column before any column is laid out. Laying out first would measure text
    // in the default font.
    for (TextItem* column : columns())
        setFonts(column->flow(), times_);
    for (TextItem* column : columns())
        column->flow()->recomputeAll();
    document_->pageList().calcPageRectsFor(1);

    // The PageView moves into the scroll view, which then owns it. view_ keeps only a raw pointer,
    // and that pointer stays valid while window_ lives.
    const kit::Rect content = kit::makeRect(0, 0, 320, 240);
    window_ = std::make_unique<kit::Window>(content);
    auto scroll = std::make_unique<kit::ScrollView>(content);
    auto view = std::make_unique<PageView>(kit::makeRect(0, 0, 0, 0));
    view_ = view.get();
    view_->setFrameSize(document_->canvas().canvasSize());
    view_->setDocument(document_.get());
    scroll->setDocumentView(std::move(view));
    window_->setContentView(std::move(scroll));
    document_->display().addView(view_);
    delegate_->setMainDocument(document_.get());
    delegate_->setMainPageView(view_);
    // A first full display, so the first repaint check compares against a window that has already
    // been drawn.
    window_->display();
}

ParagraphInspector& Model::inspector()
{
    // Made lazily on first use, and initialized once per Model.
    if (!inspector_) {
        ParagraphInspector::initialize();
        inspector_ = std::make_unique<ParagraphInspector>();
        inspector_->setPanelHost(delegate_.get());
        inspector_->init(nullptr);
    }
    return *inspector_;
}

PanelTabs& Model::tabs()
{
    if (!tabs_) {
        tabs_ = std::make_unique<PanelTabs>();
        tabs_->setPanelHost(delegate_.get());
        tabs_->init(nullptr);
    }
    return *tabs_;
}

Model::~Model()
{
    // The panels' working stops are the program's: each input starts afresh.
    tabs_.reset();
    // The shared working state is reset after the tabs panel is gone, so the next input's panel
    // starts afresh.
    PanelTabs::resetWorkingState();
    if (inspector_) {
        // The delegate drops its reference before the inspector is destroyed.
        delegate_->setParagraphInspector(nullptr);
        inspector_.reset();
    }
    // Links are cut before anything is freed: the view leaves the document's display, and the
    // delegate forgets both. Then the window (which owns the view), the document and the delegate
    // are destroyed, in that order.
    if (document_ && view_)
        document_->display().detachView(view_);
    if (delegate_) {
        delegate_->setMainDocument(nullptr);
        delegate_->setMainPageView(nullptr);
    }
    window_.reset();
    document_.reset();
    delegate_.reset();
    kit::Application::sharedApplication().resetForTesting();
    TimeDateTokenController::runner() = nullptr;
    kit::setFilePanelHandler(nullptr);
    kit::setAlertHandler(nullptr);
    kit::FileManager::removeFileAtPath(folder_);
}

void Model::dressColumn(TextItem& column) const
{
    setFonts(column.flow(), times_);
    if (column.flow())
        column.flow()->recomputeAll();
}

LinksInspector& Model::links()
{
    // Asks the delegate for the links panel, creating it if needed. A missing panel or inspector
    // stops the fuzzer.
    auto* panel = dynamic_cast<LinksPanel*>(delegate_->linksPanel(true));
    if (!panel || !panel->inspector())
        fuzz::fail("the links panel cannot be made");
    return *panel->inspector();
}

PanelToolbar& Model::toolbar()
{
    // The palette is set up only when it is first made: it gets the document delegate, and its
    // active tool follows the delegate's text-tool preference.
    auto* palette = dynamic_cast<PanelToolbar*>(delegate_->outlet("toolbar"));
    if (!palette) {
        palette = dynamic_cast<PanelToolbar*>(delegate_->panel("toolbar", true));
        if (!palette)
            fuzz::fail("the tool palette cannot be made");
        palette->setDocumentDelegate(delegate_.get());
        palette->setActiveTool(delegate_->startsWithTextTool() ? palette->textTool() : palette->selectTool());
    }
    return *palette;
}

std::string Model::writeFile(FileKind kind)
{
    // Indexed by FileKind. Names run file0, file1 and so on, and files_ goes up even for kinds
    // that write nothing; those paths stay absent.
    static const char* const extensions[] = {".tiff", ".eps", ".tiff", ".txt", ".tiff"};
    const std::string path = folder_ + "/file" + std::to_string(files_++) + extensions[kind];
    // The fixture TIFF is read once per process and shared by GoodTIFF and BrokenTIFF.
    static const std::string tiff = [] {
        const std::optional<std::string> bytes =
            kit::FileManager::contentsAtPath(std::string(SCRIVLY_SOURCE_DIR) + "/fuzz/corpus/tiff/rgb-lzw.tiff");
        if (!bytes)
            fuzz::fail("the picture fixture cannot be read");
        return *bytes;
    }();
    std::string bytes;
    switch (kind) {
    case GoodTIFF: bytes = tiff; break;
    case EPS:
        bytes = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 24 16\n%%Title: Seed\n%%EndComments\n"
                "0 0 moveto 24 16 lineto stroke\n%%EOF\n";
        break;
    // Only the first 30 bytes of the fixture are kept, making a truncated TIFF.
    case BrokenTIFF: bytes = tiff.substr(0, 30); break;
    case TextFile: bytes = "not a picture\n"; break;
    default: return path;
    }
    if (!fuzz::writeFile(path, bytes))
        fuzz::fail("a picture file cannot be written");
    return path;
}

std::shared_ptr<TextItem> Model::newColumn(const kit::Rect& frame) const
{
    // The column is neither placed on a page nor laid out; dressColumn is what recomputes the
    // layout.
    auto column = std::make_shared<TextItem>();
    column->setFrame(frame, false);
    column->setTextType(1);
    setFonts(column->flow(), times_);
    return column;
}

// Only page items that have a flow count; master items are not included.
std::vector<TextItem*> Model::columns() const
{
    std::vector<TextItem*> found;
    for (Item* item : items())
        if (auto* column = dynamic_cast<TextItem*>(item); column && column->flow())
            found.push_back(column);
    return found;
}

std::vector<Item*> Model::items() const
{
    std::vector<Item*> found;
    for (const auto& page : document_->pageList().pages())
        for (const auto& item : page->pageItems())
            found.push_back(item.get());
    return found;
}

std::string Model::where(const Item* item) const { return whereIn(*document_, item); }

// Master items are searched first, then each page's items. A null item gives "none", and an item
// in neither list gives "an item of no page".
std::string whereIn(const LayoutDocument& document, const Item* item)
{
    if (!item)
        return "none";
    const auto& masters = document.masters().masterItems();
    for (std::size_t i = 0; i < masters.size(); ++i)
        if (masters[i].get() == item)
            return "master item " + std::to_string(i);
    const auto& pages = document.pageList().pages();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& list = pages[p]->pageItems();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == item)
                return "page " + std::to_string(p) + " item " + std::to_string(i);
    }
    return "an item of no page";
}

TextItem* Model::editedColumn(std::uint8_t choice)
{
    // The active column is reused only if it is a page column that is being edited. Otherwise
    // choice picks one by modulo: choice 5 with 2 columns gives all[1].
    if (TextItem* active = document_->selection().activeTextItem())
        for (TextItem* column : columns())
            if (column == active && column->isEditing())
                return column;
    const std::vector<TextItem*> all = columns();
    if (all.empty())
        return nullptr;
    TextItem* column = all[choice % all.size()];
    column->beginEditing(nullptr, view_);
    // beginEditing may not start editing; in that case null is returned rather than a column that
    // is not being edited.
    return column->isEditing() ? column : nullptr;
}

void Model::check()
{
    // With the trace setting "only", no check runs at all.
    if (!Trace::checking())
        return;
    const Checks& checks = Checks::enabled();
    // The audit flag runs both the back-reference check and the document audit, so a link failure
    // is reported first.
    if (checks.audit) {
        checkLinks();
        checkAudit();
    }
    if (checks.redraw)
        checkRepaint();
    if (checks.layout) {
        checkLayout();
        // What the full layout invalidated is drawn now, not counted as the
        // next operation's redraw.
        window_->displayIfNeeded();
    }
}

} // namespace fuzz::ops
