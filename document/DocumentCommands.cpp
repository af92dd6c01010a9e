// The commands the page view forwards to its document: page layout, paper,
// move by, the resource report and revision marks.

#include "document/DocumentCommands.h"

#include "document/LayoutDocument.h"

#include "appkit/Application.h"
#include "appkit/PageLayout.h"
#include "appkit/RunLoop.h"
#include "appkit/SavePanel.h"
#include "appkit/TextField.h"
#include "appkit/Workspace.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "document/DocumentPanels.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleSheetEntry.h"
#include "foundation/UnitsInfo.h"
#include "graphics/Font.h"
#include "graphics/PrintInfo.h"
#include "items/Item.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPoint.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace {

// True only when both sides are finite and above zero. A NaN, an infinity, a zero or a negative
// side fails, so processPageLayout and runPaper keep the size they had.
bool usableSize(kit::Size size)
{
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0.0f && size.height > 0.0f;
}

// The shared print settings take the size upright: a size wider than high
// is the same paper turned to landscape.
void setPortraitForm(kit::PrintInfo& info, kit::Size size)
{
    // Strictly less, so a square size counts as portrait. Example: 792 by 612 is stored as 612 by
    // 792 with landscape orientation.
    if (size.height < size.width) {
        info.setPaperSize(kit::makeSize(size.height, size.width));
        info.setOrientation(kit::PrintInfo::Orientation::Landscape);
    } else {
        info.setPaperSize(size);
        info.setOrientation(kit::PrintInfo::Orientation::Portrait);
    }
}

// The paper the shared settings describe, as it lies (landscape turned).
kit::Size paperAsLaid(const kit::PrintInfo& info)
{
    const kit::Size size = info.paperSize();
    // The stored size is turned back only when it is landscape and upright, so this undoes
    // setPortraitForm. Example: 612 by 792 in landscape comes back as 792 by 612, and portrait
    // sizes come back as stored.
    if (info.orientation() == kit::PrintInfo::Orientation::Landscape && size.height > size.width)
        return kit::makeSize(size.height, size.width);
    return size;
}

// Exact float comparison, so a size that differs by any fraction counts as changed.
bool sameSize(kit::Size a, kit::Size b) { return a.width == b.width && a.height == b.height; }

void showTitle(kit::PageLayout* panel, const std::string& key)
{
    // With no panel, or a panel without a title field, nothing is set.
    if (kit::TextField* title = panel ? panel->titleField() : nullptr)
        title->setStringValue(StyleSheetEntry::stringForKey(key));
}

} // namespace

// ---- Page layout and paper.

DocumentCommands::FileOpener& DocumentCommands::fileOpener()
{
    // A function-local static made on the first call. Anything assigned through the returned
    // reference is what every later call uses.
    static FileOpener opener = [](const std::string& path) { return kit::Workspace::sharedWorkspace().openFile(path); };
    return opener;
}

void DocumentCommands::runPageLayout(kit::Object* sender)
{
    (void)sender;
    kit::PageLayout* panel = kit::PageLayout::pageLayout();
    PageLayoutAccessory* accessory = DocumentPanels::shared().pageLayoutAccessory(true);
    bool paperFollowsPage = false;
    // Set-up and processing go through document_ rather than this object, so whatever the document
    // does around them runs too. The paperFollowsPage flag filled here is handed on unchanged.
    document_.setupPageLayout(panel, accessory, &paperFollowsPage);
    const int answer = panel->runModal();
    // The accessory view is cleared whatever the answer, so the shared panel does not carry it
    // into its next run. Only OK reaches processing.
    panel->setAccessoryView(nullptr);
    if (answer == kit::PageLayout::OK)
        document_.processPageLayout(accessory, paperFollowsPage);
}

void DocumentCommands::setupPageLayout(kit::PageLayout* panel, PageLayoutAccessory* accessory,
                                       bool* paperFollowsPage)
{
    DocumentPages& pages = document_.pageList();
    // This is measured before the panel runs, against the old page size. If it is true, processing
    // later makes the paper follow the new page size.
    if (paperFollowsPage)
        *paperFollowsPage = sameSize(pages.pageSize_, pages.paperSize_);
    // The panel edits the page size through the shared print settings, and processPageLayout reads
    // it back from them after the panel closes.
    setPortraitForm(*kit::PrintInfo::sharedPrintInfo(), pages.pageSize_);
    if (panel) {
        panel->setAccessoryView(nullptr);
        if (accessory)
            accessory->lendViewTo(panel);
    }
    showTitle(panel, "Page Layout");
    // Without an accessory, only the shared settings and the title are prepared.
    if (!accessory)
        return;
    const UnitsInfo* units = document_.unitsInfo();
    // A document with no units info of its own takes the unit name from a temporary UnitsInfo
    // built from the preferences.
    accessory->setUnitName(units ? units->unitName() : UnitsInfo(document_.preferences()).unitName());
    accessory->setSidedMode(pages.sidedMode_);
    // Facing pages show their arrangement by codes of their own. Every
    // document sends its own: the accessory is shared, and would otherwise
    // show the last document's.
    int tile = pages.tileMode_;
    if (pages.sidedMode_ == 1)
        tile = tile == 0 ? 3 : tile == 2 ? 4 : tile;
    accessory->setTileMode(tile);
    accessory->setPageNumber(pages.firstPageNum_);
    accessory->setPageNumberFormat(pages.pageNumberFormat_);
    accessory->setDefaultTabInfo(&document_);
}

void DocumentCommands::processPageLayout(PageLayoutAccessory* accessory, bool paperFollowsPage)
{
    DocumentPages& pages = document_.pageList();
    bool layoutChanged = false, numbersChanged = false;
    if (accessory) {
        int tile = accessory->tileMode();
        // This reverses the set-up mapping whatever the sided mode: 3 becomes 0 and 4 becomes 2,
        // before the comparison with the stored code.
        tile = tile == 3 ? 0 : tile == 4 ? 2 : tile;
        if (tile != pages.tileMode_) {
            // Only the low two bits are kept, so the stored tile code lies between 0 and 3. The
            // same holds for the sided mode below.
            pages.tileMode_ = tile & 3;
            layoutChanged = true;
        }
        const int sided = accessory->sidedMode();
        if (sided != pages.sidedMode_) {
            pages.sidedMode_ = sided & 3;
            layoutChanged = true;
        }
        // A first page number that is "not set" or that does not fit with
        // the pages in 16 bits is refused: page numbers would wrap.
        const int first = accessory->pageNumber();
        // The sum is taken in long long so that it cannot overflow. Example: with 10 pages, 32757
        // passes (32757 + 10 = 32767), while 32758 gives 32768 and is refused.
        const bool fits = first != DocumentPages::FirstPageNumNotSet && first >= SHRT_MIN &&
                          static_cast<long long>(first) + pages.numPages() <= SHRT_MAX;
        if (fits && first != pages.firstPageNum_) {
            // In sided mode 1, an odd change flips the parity of every page number, so the pages
            // are laid out again. An even change only renumbers them.
            if (pages.sidedMode_ == 1 && ((first - pages.firstPageNum_) & 1))
                layoutChanged = true;
            pages.firstPageNum_ = static_cast<short>(first);
            numbersChanged = true;
        }
        const short format = accessory->pageNumberFormat();
        if (format != pages.pageNumberFormat_) {
            pages.pageNumberFormat_ = format;
            numbersChanged = true;
        }
        // A tab spacing that is not finite and positive leaves the default as it was. Setting a
        // tab raises neither flag, so a tab change alone does not mark the document edited.
        const float tab = accessory->defaultTabFromDocument(&document_);
        if (std::isfinite(tab) && tab > 0.0f)
            document_.settings().setDefaultTabSpacing(tab);
    }
    // The paper chosen in the panel becomes the size of every page and of every collapsed page run
    // of the canvas. An unusable or unchanged size leaves all of them alone.
    const kit::Size paper = paperAsLaid(*kit::PrintInfo::sharedPrintInfo());
    if (usableSize(paper) && !sameSize(paper, pages.pageSize_)) {
        pages.pageSize_ = paper;
        for (const auto& page : pages.pages())
            page->setSize(paper);
        for (const auto& run : document_.canvas().collapsedPages())
            run->setSize(paper);
        layoutChanged = true;
    }
    if (layoutChanged) {
        // The page rectangles are recomputed before the document announces its change of size.
        pages.calcPageRectsFor(1);
        document_.notifyDocumentDidChangeSize();
        // The paper follows the new page size only when the two were equal before the panel ran.
        if (paperFollowsPage)
            pages.paperSize_ = pages.pageSize_;
        document_.setEdited(true);
    } else if (numbersChanged) {
        // A renumbering alone does not lay the pages out again. Only the page-number notice goes
        // out, addressed to the main view first.
        document_.display().notifyUpdatePageNumber(document_.display().mainView());
        document_.setEdited(true);
    }
}

void DocumentCommands::runPaper(kit::Object* sender)
{
    DocumentPages& pages = document_.pageList();
    (void)sender;
    kit::PageLayout* panel = kit::PageLayout::pageLayout();
    kit::PrintInfo& info = *kit::PrintInfo::sharedPrintInfo();
    // A paper width of zero or less counts as no paper set, so the panel offers the page size
    // instead.
    const kit::Size shown = pages.paperSize_.width > 0.0f ? pages.paperSize_ : pages.pageSize_;
    setPortraitForm(info, shown);
    info.setScalingFactor(1.0);
    // The paper panel runs without an accessory. The panel is shared, so an accessory left from
    // page layout is taken off first.
    panel->setAccessoryView(nullptr);
    showTitle(panel, "Paper Size");
    if (panel->runModal() == kit::PageLayout::OK) {
        const kit::Size chosen = paperAsLaid(info);
        // Only a finite, positive and different size marks the document edited. Cancel or the same
        // size changes nothing.
        if (usableSize(chosen) && !sameSize(chosen, pages.paperSize_)) {
            pages.paperSize_ = chosen;
            document_.setEdited(true);
        }
    }
    // Whatever happened, the shared settings describe the document's page.
    setPortraitForm(info, pages.pageSize_);
}

// ---- Move by.

void DocumentCommands::runMoveBy(kit::Object* sender)
{
    (void)sender;
    // The panel is shared. With no panel or no main view, the command does nothing.
    MoveByPanel* panel = DocumentPanels::shared().moveByPanel(true);
    DocumentView* view = document_.display().mainView();
    if (!panel || !view)
        return;
    const int answer = panel->runModal(document_);
    if (answer != MoveByPanel::OK && answer != MoveByPanel::Clone)
        return;
    // The clone is made before the offset is read and applied, so the nudge comes after the copy
    // exists.
    if (answer == MoveByPanel::Clone)
        view->clone();
    float x = 0, y = 0;
    // The panel gives x and y in the document's units, and convertUnitsToSize turns them into the
    // offset the view nudges by. Without document units, a temporary UnitsInfo built from the
    // preferences converts them.
    panel->getX(&x, &y);
    kit::Size offset = kit::makeSize(x, y);
    if (document_.unitsInfo())
        document_.unitsInfo()->convertUnitsToSize(&offset);
    else
        UnitsInfo(document_.preferences()).convertUnitsToSize(&offset);
    // An offset of zero, or one that came out NaN or infinite, moves nothing. After a clone, the
    // panel still comes back.
    if (std::isfinite(offset.width) && std::isfinite(offset.height) && (offset.width != 0.0f || offset.height != 0.0f))
        view->doNudge(offset.width, offset.height);
    if (answer != MoveByPanel::Clone)
        return;
    // The panel comes back after each clone, from the run loop, never nested
    // in the panel that just closed.
    if (moveByAgain_)
        moveByAgain_->invalidate();
    // A pending request is invalidated first, so at most one repeat waits at a time. The timer
    // fires once after 1 ms. Because the callback captures this, withdrawDelayedRequests must
    // cancel the timer before this object goes.
    moveByAgain_ = kit::Timer::scheduledTimerWithTimeInterval(
        0.001,
        [this](kit::Timer&) {
            // The member is cleared before runMoveBy runs, so another clone inside that call can
            // schedule a fresh repeat.
            moveByAgain_.reset();
            runMoveBy(nullptr);
        },
        false);
}

// Withdrawing here keeps a pending timer from calling back into a destroyed object.
DocumentCommands::~DocumentCommands() { withdrawDelayedRequests(); }

void DocumentCommands::withdrawDelayedRequests()
{
    // With nothing pending this does nothing, so it can be called any number of times.
    if (moveByAgain_) {
        moveByAgain_->invalidate();
        moveByAgain_.reset();
    }
}

// ---- The resource report.

namespace {

// Duplicates are found by pointer comparison, and both lists keep the order of first use. Two
// sizes of one font make two sized entries, but they share one face only when fontWithName answers
// the same object for that name at 12 points.
struct FontLists {
    // Fonts with their sizes, and faces at 12 points, without duplicates.
    std::vector<kit::Font*> sized;
    std::vector<kit::Font*> faces;

    void add(kit::Font* font)
    {
        if (!font)
            return;
        if (std::find(sized.begin(), sized.end(), font) == sized.end())
            sized.push_back(font);
        kit::Font* face = kit::Font::fontWithName(font->fontName(), 12.0f);
        // A null answer from fontWithName adds no face, but the sized font has already been kept.
        if (face && std::find(faces.begin(), faces.end(), face) == faces.end())
            faces.push_back(face);
    }
};


} // namespace

std::string DocumentCommands::resourceListReport(const std::string& name) const
{
    const DocumentPages& pages = document_.pageList();
    // Groups list their members' columns and pictures too.
    std::vector<TextFlow*> flows;
    std::vector<Item*> placed;
    // Master items are listed before page items. pleaseListFlows fills both lists: text flows go
    // into flows and other listed items into placed.
    for (const auto& item : document_.masters().masterItems())
        item->pleaseListFlows(flows, placed);
    for (const auto& page : pages.pages())
        for (const auto& item : page->pageItems())
            item->pleaseListFlows(flows, placed);
    std::vector<GraphicLink*> images;
    // Only placed items that are PlacedItem count as free-standing pictures. In-line pictures are
    // added from the text below.
    for (Item* item : placed)
        if (auto* link = dynamic_cast<PlacedItem*>(item))
            images.push_back(link);
    FontLists fonts;
    for (TextFlow* flow : flows) {
        // Tracking the previous style skips the lookup over runs of paragraphs that share one
        // style. A style that recurs after another is looked up again, and add drops the
        // duplicate.
        const StyleParagraph* previous = nullptr;
        for (int p = 0; p < flow->paragraphCount(); ++p) {
            const TextParagraph* paragraph = flow->paragraphAtIndex(p);
            const StyleParagraph* style = paragraph->paragraphStyle();
            if (style && style != previous) {
                fonts.add(style->font());
                fonts.add(style->bulletFont());
            }
            previous = style;
            for (int w = 0; w < paragraph->wordCount(); ++w) {
                TextWord* word = paragraph->wordAtIndex(w);
                // In-line pictures are words of the graphic type. One already in the list, by
                // pointer, is not added twice.
                if (word->wordType() == TextWordGraphic) {
                    auto* link = dynamic_cast<GraphicLink*>(word);
                    if (link && std::find(images.begin(), images.end(), link) == images.end())
                        images.push_back(link);
                }
                // A word without styles adds no fonts, and null style entries are skipped.
                if (const auto* styles = word->theStyles())
                    for (const auto& charStyle : *styles)
                        if (charStyle)
                            fonts.add(charStyle->font());
            }
        }
    }

    // The size reported is the shared print settings' paper in points, cut to whole numbers by the
    // int casts.
    const kit::PrintInfo& info = *kit::PrintInfo::sharedPrintInfo();
    const kit::Size paper = info.paperSize();
    std::string out;
    char line[512];
    // Each line is formatted into a 512-byte buffer. snprintf returns the full length it wanted,
    // so a longer line is appended cut to 511 characters, and an empty or failed result appends
    // nothing.
    auto put = [&](const char* format, auto... args) {
        const int n = std::snprintf(line, sizeof line, format, args...);
        if (n > 0)
            out.append(line, std::min<std::size_t>(std::size_t(n), sizeof line - 1));
    };
    out += "\n";
    out += "Document: " + name + "\n";
    put("Pages:   %d\n", pages.numPages());
    out += "Page Size: " + info.paperName();
    put(" (%d x %d points)\n", static_cast<int>(paper.width), static_cast<int>(paper.height));
    if (images.empty()) {
        out += "\nPlaced Graphics in this Document: NONE\n";
    } else {
        put("\nPlaced Graphics in this Document: (%d total)\n", static_cast<int>(images.size()));
        for (GraphicLink* link : images) {
            // A link without a file name prints an empty name. Links that are PlacedItem print
            // plain, and the rest are marked in-line.
            const std::string file = link->filename().value_or("");
            out += " " + file + (dynamic_cast<PlacedItem*>(link) ? "\n" : " (in-line)\n");
        }
    }
    if (!document_.customColors().empty()) {
        put("\nCustom Colors in this document: (%d total)\n", static_cast<int>(document_.customColors().size()));
        for (const std::string& color : document_.customColors())
            out += " " + color + "\n";
    }
    if (!fonts.sized.empty()) {
        // The headline total counts distinct faces, while the detail total counts distinct sized
        // fonts. Both sections appear only when some font was found.
        put("\nFonts used in this document: (%d total)\n", static_cast<int>(fonts.faces.size()));
        for (kit::Font* face : fonts.faces)
            out += " " + face->fontName() + "\n";
        put("\nDetail of point sizes used: (%d total)\n", static_cast<int>(fonts.sized.size()));
        for (kit::Font* font : fonts.sized) {
            // Example: a 12-point font prints as " 12.00 pt " followed by its name.
            put(" %3.2f pt ", static_cast<double>(font->pointSize()));
            out += font->fontName() + "\n";
        }
    } else {
        out += "\nNo fonts found in document\n";
    }
    return out;
}

void DocumentCommands::generateResourceList(kit::Object* sender)
{
    (void)sender;
    kit::SavePanel* panel = kit::SavePanel::savePanel();
    panel->setRequiredFileType("list");
    std::string proposed = document_.filename();
    // Example: "/a/b/Report.v2.doc" proposes "Report.v2", since only the last dot is cut.
    // ".hidden" keeps its dot, because a dot at position 0 is not cut, and an empty result becomes
    // "Untitled".
    if (const auto slash = proposed.rfind('/'); slash != std::string::npos)
        proposed = proposed.substr(slash + 1);
    if (const auto dot = proposed.rfind('.'); dot != std::string::npos && dot > 0)
        proposed = proposed.substr(0, dot);
    if (proposed.empty())
        proposed = "Untitled";
    // Only an answer of 1 goes on. The offered name ends in .list, the required type.
    if (panel->runModalForDirectory("", proposed + ".list") != 1)
        return;
    const std::string path = panel->filename();
    if (path.empty())
        return;
    // The report is built only after a path is chosen. It names the document by its full filename,
    // not by the proposed name.
    const std::string report = resourceListReport(document_.filename());
    // Never half a report over an older one; a failure is told, not opened.
    if (!kit::FileManager::writeFileAtomically(path, report)) {
        // The alert names the path that could not be written, and nothing is opened.
        kit::runAlertPanel("", StyleSheetEntry::stringForKey("SaveError"), "", "", "", {path});
        return;
    }
    // The path goes to the desktop's opener as an argument: no shell ever
    // reads it.
    if (fileOpener())
        fileOpener()(path);
}

// ---- Revision marks.

bool DocumentCommands::processTextMarkupInFlow(TextFlow* flow)
{
    // A null flow, or one with no first text item, is left as it is and reports false. Every
    // deletion below goes through that first item.
    if (!flow || !flow->firstTextItem())
        return false;
    bool deleted = false;
    // Run starts whose deletion changed nothing: they are passed over, so a
    // run that cannot be deleted never stops the walk.
    std::set<std::tuple<int, int, int>> failed;
    // Deletions that began at one point: each takes text away, so only a
    // deletion that takes none keeps coming back there; it is given up.
    std::map<std::tuple<int, int, int>, int> attempts;
    constexpr int MostAttempts = 1000;
    // The lambda selects from..to and deletes the selection through the flow's first text item. It
    // answers whether anything changed: the paragraph count, the word count of the start
    // paragraph, or the character style at the start point. A selection that fails answers false
    // without deleting.
    auto deleteRun = [&](const textPoint& from, const textPoint& to) {
        TextSelection* selection = nullptr;
        if (flow->selectBetween(&from, &to, 0))
            selection = flow->textSelection();
        if (!selection)
            return false;
        const int before = flow->paragraphCount();
        const int wordsBefore = flow->paragraphAtIndex(from.paragraph)
                                    ? flow->paragraphAtIndex(from.paragraph)->wordCount()
                                    : 0;
        const StyleChar* atStart = nullptr;
        if (TextParagraph* p = flow->paragraphAtIndex(from.paragraph))
            if (TextWord* w = p->wordAtIndex(from.word))
                atStart = w->styleAt(from.letter);
        selection->deleteFromItem(flow->firstTextItem(), false, true);
        flow->removeSelection();
        // Something went when the text around the run's start changed.
        const TextParagraph* p = flow->paragraphAtIndex(from.paragraph);
        const TextWord* w = p ? p->wordAtIndex(from.word) : nullptr;
        const StyleChar* now = w ? w->styleAt(from.letter) : nullptr;
        // Style pointers are compared, so a deletion that leaves the counts equal but brings other
        // text to the start still counts as taking something.
        return flow->paragraphCount() != before || (p ? p->wordCount() : 0) != wordsBefore || now != atStart;
    };

    textPoint start;
    bool inRun = false;
    // These are the paragraph, word and character indexes of the walk. The character index goes
    // back to 0 each time a word is finished.
    int p = 0, w = 0, c = 0;
    while (p < flow->paragraphCount()) {
        TextParagraph* paragraph = flow->paragraphAtIndex(p);
        bool restarted = false;
        for (; w < paragraph->wordCount() && !restarted; ++w, c = 0) {
            TextWord* word = paragraph->wordAtIndex(w);
            const auto* styles = word->theStyles();
            if (!styles)
                continue;
            for (; c < int(styles->size()); ++c) {
                StyleChar* style = (*styles)[std::size_t(c)].get();
                if (!style)
                    continue;
                // Inserted text loses its mark wherever the walk passes, inside struck runs as
                // well.
                if (style->isRedline())
                    style->setRedline(false);
                if (style->isStrikeout()) {
                    // A struck character whose point is in failed starts no run. Struck text after
                    // it can still start one at its own point.
                    if (!inRun && !failed.count({p, w, c})) {
                        setTextPoint(&start, p, w, c);
                        inRun = true;
                    }
                    continue;
                }
                // The first character that is not struck ends an open run, and its point is the
                // end handed to deleteRun.
                if (!inRun)
                    continue;
                inRun = false;
                textPoint end;
                setTextPoint(&end, p, w, c);
                const std::tuple<int, int, int> at{start.paragraph, start.word, start.letter};
                const bool took = deleteRun(start, end);
                deleted = deleted || took;
                // A start point is given up when its deletion changed nothing, or after 1000
                // deletions from that point (MostAttempts). After that, struck text at that point
                // never starts a run again.
                if (!took || ++attempts[at] >= MostAttempts)
                    failed.insert(at);
                // The walk resumes where the run began.
                p = start.paragraph;
                w = start.word;
                c = start.letter;
                restarted = true;
                break;
            }
        }
        if (restarted)
            continue;
        ++p;
        w = 0;
        c = 0;
    }
    // A struck-out run that reaches the end of the flow goes too.
    if (inRun) {
        // A run still open when the walk ends reaches to the flow's last text point.
        textPoint end;
        flow->lastTextPoint(&end);
        if (deleteRun(start, end))
            deleted = true;
    }
    // Layout is recomputed once, at the end, and only when something was deleted.
    if (deleted)
        flow->recomputeAll();
    return deleted;
}

void DocumentCommands::processTextMarkup(kit::Object* sender)
{
    (void)sender;
    // Only the first button (answer 1) goes on. Each flow of the document is then processed on its
    // own, and their results are not gathered.
    if (kit::runAlertPanel(StyleSheetEntry::stringForKey("ProcessMarkup"),
                           StyleSheetEntry::stringForKey("ProcessMarkupWarning"), StyleSheetEntry::stringForKey("OK"),
                           StyleSheetEntry::stringForKey("Cancel"), "") != 1)
        return;
    for (TextFlow* flow : document_.flows())
        processTextMarkupInFlow(flow);
}
