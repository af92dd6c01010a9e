// The merge run: the template's main text copied once per record into a new
// document, its tokens replaced by the record's values and its control
// tokens obeyed, each copy on new pages; the template's graphics shown on
// the matching pages of every copy.

#include "app/PanelMergeData.h"

#include "app/MergeTokens.h"
#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "core/Exception.h"
#include "graphics/PrintInfo.h"
#include "document/DocumentPanels.h"
#include "document/DocumentPrinter.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/StyleChar.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "view/PageView.h"

#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// At most this many page breaks to reach a new page after a copy.
constexpr int kMaxBreaks = 33;

struct CopyWalk {
    CopyWalk(const MergeDataMatrix& data, int rowMax, const std::unordered_map<std::string, int>& columnOfField,
             const std::vector<std::string>& fieldNames, int record)
        : data(data), rowMax(rowMax), columnOfField(columnOfField), fieldNames(fieldNames), record(record)
    {
    }
    const MergeDataMatrix& data;
    int rowMax;
    const std::unordered_map<std::string, int>& columnOfField;
    const std::vector<std::string>& fieldNames;
    int record;                       // the record pointer
    bool inIf = false;                // an IF block is open
    bool dropping = false;            // the block's text goes
    bool bogusIf = false;             // a malformed IF stops the merge
    std::unordered_set<TextWord*> removals;
    std::unordered_set<TextParagraph*> dirty;

    bool onRecord() const { return record < rowMax; }

    const std::string* valueOf(const std::string& field) const
    {
        const auto found = columnOfField.find(field);
        return found == columnOfField.end() ? nullptr : data.cellAtRow(record, found->second);
    }

    void remove(TextWord* word, TextParagraph* paragraph)
    {
        removals.insert(word);
        dirty.insert(paragraph);
    }

    // The value's words in place of the token; line ends become line
    // breaks, other control bytes blanks, over-long runs several words.
    // Answers the index after the inserted words.
    int replace(TextParagraph* paragraph, int index, TextWord* token, const std::string& value)
    {
        const StyleChar* leading = token->hasStyles() ? token->styleAt(0) : nullptr;
        const StyleChar* trailing = token->hasStyles() ? token->lastStyle() : nullptr;
        std::unique_ptr<StyleChar> leadingCopy = leading ? leading->copy() : nullptr;
        std::unique_ptr<StyleChar> trailingCopy = trailing ? trailing->copy() : nullptr;
        (void)paragraph->removeWord(token);
        TextWord* following = paragraph->wordAtIndex(index);
        int at = index;
        bool first = true;
        auto addWord = [&](std::unique_ptr<TextWord> word) {
            TextWord* added = paragraph->insertWord(std::move(word), at++);
            if (first && leadingCopy)
                added->addCharStyle(leadingCopy->copy(), 0);
            first = false;
        };
        std::string run;
        auto endRun = [&] {
            if (run.empty())
                return;
            for (const std::string& piece : TextWord::splitIntoWordTexts(run))
                addWord(TextWord::wordForText(piece, Main ? Main->preferences() : nullptr));
            run.clear();
        };
        for (const char byte : value) {
            const auto code = static_cast<unsigned char>(byte);
            if (code == '\n') {
                endRun();
                addWord(std::make_unique<TextWordSpecial>(TextWordLineBreak));
            } else if (code == ' ' || code < 0x20 || code == 0x7F) {
                endRun();
            } else {
                run += byte;
            }
        }
        endRun();
        // The text after the value goes on in the token's last style unless
        // it has a style of its own.
        if (trailingCopy && following && !following->hasStyles())
            following->addCharStyle(std::move(trailingCopy), 0);
        // The value takes the token's place exactly: a word the token ran
        // into ("«Name»,") runs on from the value's last word, and the empty
        // word of a blank typed after the token becomes the value's blank.
        TextWord* last = at > index ? paragraph->wordAtIndex(at - 1) : nullptr;
        if (last && !last->isSpecial() && following && !following->isSpecial()) {
            try {
                last->append(following);
            } catch (const kit::Exception&) {
                // Too long for one word: they stay two.
            }
        }
        dirty.insert(paragraph);
        return at;
    }

    void walk(TextFlow& flow, int firstParagraph, int lastParagraph)
    {
        for (int p = firstParagraph; p <= lastParagraph; ++p) {
            TextParagraph* paragraph = flow.paragraphAtIndex(p);
            if (!paragraph)
                continue;
            for (int w = 0; w < paragraph->wordCount();) {
                TextWord* word = paragraph->wordAtIndex(w);
                if (!word->isSpecial() || word->wordType() != TextWordMergeToken) {
                    const int type = word->wordType();
                    if (dropping && type != TextWordParagraphEnd && type != TextWordEndOfFlow)
                        remove(word, paragraph);
                    ++w;
                    continue;
                }
                const std::string name = MergeTokens::nameOfToken(*word);
                switch (MergeTokens::kindOfName(name)) {
                case MergeTokens::Kind::NextRec:
                    ++record;
                    remove(word, paragraph);
                    break;
                case MergeTokens::Kind::EndIf:
                    if (inIf) {
                        inIf = false;
                        if (onRecord())
                            dropping = false;
                    }
                    remove(word, paragraph);
                    break;
                case MergeTokens::Kind::If:
                    if (!inIf && onRecord()) {
                        const MergeTokens::IfToken token = MergeTokens::parseIf(name, fieldNames);
                        // Malformed: the copy is finished without it and the
                        // merge stops after it.
                        if (!token.wellFormed) {
                            bogusIf = true;
                            remove(word, paragraph);
                            break;
                        }
                        const std::string* value = valueOf(token.field);
                        if (token.hasValue) {
                            dropping = !MergeTokens::evaluateIfExpression(value, &token.value, token.op);
                        } else {
                            const bool empty = !value || value->empty();
                            dropping = (empty && token.op == "!=") || (!empty && token.op == "==");
                        }
                        inIf = true;
                    }
                    remove(word, paragraph);
                    break;
                case MergeTokens::Kind::Field:
                    if (!dropping && onRecord() && columnOfField.count(name)) {
                        const std::string* value = valueOf(name);
                        w = replace(paragraph, w, word, value && !value->empty() ? *value : std::string());
                        continue;
                    }
                    remove(word, paragraph);
                    break;
                }
                ++w;
            }
        }
    }

    // Removals in one pass, from the end; a paragraph that held only an
    // ENDIF or NEXTREC stays, empty.
    void applyRemovals(TextFlow& flow, int firstParagraph, int lastParagraph)
    {
        if (!removals.empty()) {
            for (int p = lastParagraph; p >= firstParagraph; --p) {
                TextParagraph* paragraph = flow.paragraphAtIndex(p);
                if (!paragraph)
                    continue;
                for (int w = paragraph->wordCount() - 1; w >= 0; --w) {
                    TextWord* word = paragraph->wordAtIndex(w);
                    if (!removals.count(word))
                        continue;
                    if (paragraph->wordCount() == 1 && word->isSpecial()) {
                        const MergeTokens::Kind kind = MergeTokens::kindOfName(MergeTokens::nameOfToken(*word));
                        if (kind == MergeTokens::Kind::EndIf || kind == MergeTokens::Kind::NextRec) {
                            // A plain empty word keeps the paragraph.
                            (void)paragraph->removeWord(word);
                            paragraph->createCurrentWord();
                            continue;
                        }
                    }
                    if (paragraph->currentWord() == word)
                        paragraph->setCurrentWord(nullptr);
                    (void)paragraph->removeWord(word);
                }
                if (paragraph->wordCount() == 0 && flow.paragraphCount() > 1) {
                    if (flow.currentParagraph() == paragraph)
                        flow.setCurrentParagraph(flow.paragraphAtIndex(p > 0 ? p - 1 : 1), false);
                    dirty.erase(paragraph);
                    (void)flow.removeParagraph(paragraph);
                } else if (paragraph->wordCount() == 0) {
                    paragraph->createCurrentWord();
                }
            }
        }
        for (TextParagraph* paragraph : dirty) {
            if (!paragraph->currentWord() || paragraph->indexOfWord(paragraph->currentWord()) < 0)
                paragraph->setInsertToEnd();
            paragraph->recomputeAllWords();
            paragraph->setDirty(true);
        }
        removals.clear();
        dirty.clear();
    }
};

// The caret at the end of the flow's text.
void caretToEnd(TextFlow& flow)
{
    TextParagraph* last = flow.lastParagraph();
    if (!last)
        return;
    flow.setCurrentParagraph(last, false);
    last->setInsertToEnd();
    if (!last->currentWord())
        last->createCurrentWord();
}

} // namespace

void PanelMergeData::movePageStuffFrom(LayoutDocument* from, LayoutDocument* to, int* lastPage)
{
    auto* copy = dynamic_cast<ScrivlyDocument*>(to);
    if (!from || !copy || !lastPage)
        return;
    int n = int(from->pageList().pages().size());
    const int m = int(copy->pageList().pages().size());
    if (n > m - *lastPage)
        n = m - *lastPage;
    for (int k = 1; k <= n; ++k)
        copy->makePlacedItemsOnOriginalPage(k, k + *lastPage);
    *lastPage = m - 1;
}

LayoutDocument* PanelMergeData::makeNewDocument(kit::Object* sender, bool display, bool print)
{
    (void)sender;
    firstTimeThru_ = true;
    // A run stopped before does not stop this one.
    abortMerge_ = false;
    LayoutDocument* templateDocument = templateDocument_.get();
    // No template, or data without a record: nothing to merge.
    if (!templateDocument || rowMax_ < 2 || columnMax_ < 1 || !owner_)
        return nullptr;
    if (templateDocument->pageList().pages().size() != std::size_t(templateDocument->canvas().numDisplayedPages())) {
        runAlert(13);
        abortMerge_ = true;
        return nullptr;
    }
    auto* copy = dynamic_cast<ScrivlyDocument*>(owner_->cloneDocument(templateDocument, display));
    if (!copy)
        return nullptr;
    cloneDocument_ = copy;
    {
        DocumentSettings::PrintInfo info = copy->settings().printInfo();
        const kit::Size paper = templateDocument->settings().printInfo().paperSize;
        const bool wide = paper.width > paper.height;
        info.paperSize = wide ? kit::Size{paper.height, paper.width} : paper;
        info.orientation = wide ? 1 : 0;
        copy->settings().setPrintInfo(info);
    }
    // The copy is read from the template's file, which keeps no
    // destination: it prints where the template last printed.
    if (const std::shared_ptr<kit::PrintInfo>& from = templateDocument->settings().printSettings()) {
        auto settings = std::make_shared<kit::PrintInfo>();
        settings->setPrinterName(from->printerName());
        settings->setCopies(from->copies());
        if (from->jobDisposition() == kit::PrintSaveJob)
            settings->setSavePath(from->savePath());
        copy->settings().setPrintSettings(std::move(settings));
    }
    // The main text's flow, held by the first page's column.
    TextItem* column =
        copy->pageList().pages().empty() ? nullptr : copy->mainTextItemForPage(copy->pageList().pageAt(0));
    TextFlow* flow = column ? column->flow() : nullptr;
    if (!flow) {
        copy->setEdited(false);
        copy->close(nullptr);
        return nullptr;
    }
    // Pages are added copy after copy: the canvas and the views follow once,
    // at the end, not after every page (each time a walk over every page).
    // Both come back however the run ends, an exception included; the copy
    // is held weakly, as a stopped run closes it.
    struct HeldBack {
        kit::WeakLink<LayoutDocument> copy;
        explicit HeldBack(LayoutDocument* held) : copy(held)
        {
            held->display().disableNotify();
            held->pageList().disableCalcPages();
        }
        void release()
        {
            if (LayoutDocument* held = copy.get()) {
                copy.reset();
                held->pageList().reenableCalcPages();
                held->display().reenableNotify();
            }
        }
        ~HeldBack() { release(); }
        HeldBack(const HeldBack&) = delete;
        HeldBack& operator=(const HeldBack&) = delete;
    } heldBack(copy);
    // The template's text, once, as a copied selection; the copy starts
    // empty.
    flow->selectAll(column, nullptr);
    std::string text;
    if (TextSelection* all = flow->textSelection()) {
        text = all->archivedData();
        all->deleteFromItem(column, false, false);
    }
    copy->promotePlacedItemsToHypers();
    int lastPage = 0;
    // With display the window shows the run's progress, and gives its
    // controls back however the run ends. Without, a run that takes long
    // shows it all the same, in a window side of its own.
    struct Progress {
        PanelMergeData& panel;
        bool shown = false;
        std::optional<WindowMerge> window;
        float drawn = 0;
        void show(const std::string& templateName, float ratio)
        {
            shown = true;
            if (kit::TextField* name = panel.docnameForProgress())
                name->setStringValue(templateName);
            draw(ratio);
            if (ZynSizableSwapView* swap = panel.swapView())
                swap->viewNextSwapPanel(&panel);
        }
        // The pie is drawn again only when it has grown by what it can
        // show: a drawing and a flush of the window per record cost more
        // than the record itself, and each drawing's memory churn made
        // every later one slower.
        void advance(float ratio)
        {
            if (ratio >= 1.0f || ratio - drawn >= 1.0f / 256.0f)
                draw(ratio);
        }
        void draw(float ratio)
        {
            drawn = ratio;
            panel.showProgress(ratio);
        }
        ~Progress()
        {
            if (!shown)
                return;
            if (ZynSizableSwapView* swap = panel.swapView())
                swap->viewPreviousSwapPanel(&panel);
            panel.updateMergePanelBrowser();
            window.reset();
        }
    } progress{*this, false, std::nullopt};
    if (display)
        progress.show(templateDocument->filename(), 0.5f / float(rowMax_));
    const double started = kit::Clock::now();
    double lastStep = -std::numeric_limits<double>::infinity();
    // Field columns are looked up once per run.
    std::vector<std::string> fieldNames;
    std::unordered_map<std::string, int> columnOfField;
    for (int c = 0; c < columnMax_; ++c)
        if (const std::string* name = dataStorage_.cellAtRow(0, c); name && !name->empty()) {
            fieldNames.push_back(*name);
            columnOfField.emplace(*name, c);
        }

    bool copyMade = false;
    // The copies laid out and left behind keep their words packed, as a
    // long read leaves its paragraphs: where the next packing starts.
    int packFrom = 0;
    for (int r = 1; r < rowMax_ && !text.empty();) {
        if (!progress.shown && kit::Clock::now() - started >= slowMergeSeconds_ && panel()) {
            progress.window.emplace(*this, print ? printerButton() : newDocButton(),
                                    print ? newDocButton() : printerButton(), true);
            progress.show(templateDocument->filename(), float(r - 1) / float(rowMax_));
        }
        // Where "Stop Merge" takes effect: at once for what is already
        // queued, else as often as a user can tell.
        if (progress.shown && (kit::Clock::now() - lastStep >= sessionStepSeconds_ ||
                               kit::Application::sharedApplication().queuedEventCount() > 0)) {
            runSessionStep();
            lastStep = kit::Clock::now();
        }
        if (abortMerge_) {
            if (r == 1) {
                heldBack.release();
                copy->setEdited(false);
                copy->close(nullptr);
                cloneDocument_.reset();
                return nullptr;
            }
            break;
        }
        // The copy before ends on its last page only once another follows:
        // a run stopped after it leaves no empty page.
        if (copyMade) {
            const std::size_t pagesBefore = copy->pageList().pages().size();
            for (int i = 0; i < kMaxBreaks && copy->pageList().pages().size() == pagesBefore; ++i) {
                caretToEnd(*flow);
                TextParagraph* last = flow->lastParagraph();
                last->addSpecialWord(TextWordPageBreak);
                last->addByte(13);
                caretToEnd(*flow);
                flow->completeLayout();
            }
            lastPage = int(copy->pageList().pages().size()) - 1;
        }
        caretToEnd(*flow);
        const int firstParagraph = flow->paragraphCount() - 1;
        std::unique_ptr<TextSelection> pasted;
        try {
            pasted = TextSelection::selectionFromData(text, nullptr, copy->textDocument());
        } catch (const kit::Exception&) {
            break;
        }
        if (!pasted)
            break;
        pasted->insertInFlow(flow, nullptr, true);
        const int lastParagraph = flow->paragraphCount() - 1;

        CopyWalk walk(dataStorage_, rowMax_, columnOfField, fieldNames, r);
        walk.walk(*flow, firstParagraph, lastParagraph);
        walk.applyRemovals(*flow, firstParagraph, lastParagraph);
        if (walk.bogusIf) {
            runAlert(9);
            abortMerge_ = true;
        } else if (walk.inIf) {
            runAlert(11);
            abortMerge_ = true;
        }
        // Laid out completely now: layout is lazy, and the page count must
        // be the real one.
        flow->completeLayout();
        packFrom = flow->packSettledWords(packFrom, flow->paragraphCount() - 1);
        r = walk.record;
        if (!abortMerge_) {
            movePageStuffFrom(templateDocument, copy, &lastPage);
            copyMade = true;
            if (progress.shown)
                progress.advance(float(r) / float(rowMax_));
        }
        ++r;
    }
    if (progress.shown && !abortMerge_)
        progress.draw(1.0f);
    heldBack.release();
    copy->setEdited(true);
    if (print && !text.empty())
        printCopies(*copy);
    return copy;
}

void PanelMergeData::printCopies(LayoutDocument& copy)
{
    // One print of every copy: a print to a file holds all the records, and
    // the print panel shows once. The document printer prints the copy; a
    // window showing it gives the zoom and the title.
    DocumentPrinter printer(&copy);
    if (auto* view = dynamic_cast<PageView*>(copy.display().mainView())) {
        printer.setZoom(view->zoom());
        printer.setWindowTitle(view->windowTitle());
    }
    printer.setAccessory(DocumentPanels::shared().printAccessory(true));
    printer.setSuppressPrintPanel(printPanelSuppressed_ || !firstTimeThru_);
    printer.printDocument(false);
    lastPrintSuccessful_ = printer.lastPrintSuccessful();
    firstTimeThru_ = false;
}
