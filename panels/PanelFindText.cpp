// The text side of the find panel: the flow of the edited frame handed to
// its finder, the panel's state of the last hit, and the hit shown.

#include "panels/PanelFind.h"

#include "appkit/Button.h"
#include "core/Alert.h"
#include "document/LayoutDocument.h"
#include "items/TextItem.h"
#include "text/TextFinder.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

#include <vector>

// Runs the panel's text searches over the flow of the text frame being edited in the main page
// view, through a TextFinder. The last hit is kept as weak references, so a flow that goes away
// leaves nothing dangling. findText, replaceSelectionWith and replaceAllText each clear the
// remembered whole-word position before they act, and findText sets it again only on a whole-word
// hit. searchedFlow is the common gate: without an editing view no flow is searched, and with
// alert set the user is told there is no text point. After a search, showHit scrolls the hit word
// into view and refreshes the font panel and the document's display.
TextFlow* PanelFind::searchedFlow(bool alert) const
{
    PageView* view = mainPageView();
    if (!view || !view->isEditing()) {
        if (alert)
            noTextPoint();
        return nullptr;
    }
    TextItem* column = view->document() ? view->document()->paragraphs().firstSelectedTextItem() : nullptr;
    return column ? column->flow() : nullptr;
}

TextFlow* PanelFind::currentFlow() const { return currentFlow_.lock().get(); }

TextWord* PanelFind::currentWord() const
{
    // Both the flow and the point are needed. The word is looked up again by paragraph and word
    // index on each call, so the answer reflects the flow as it is now; it is null when the flow
    // is gone or either lookup finds nothing.
    const std::shared_ptr<TextFlow> flow = wordFlow_.lock();
    if (!flow || !wordPoint_)
        return nullptr;
    const TextParagraph* paragraph = flow->paragraphAtIndex(wordPoint_->paragraph);
    return paragraph ? paragraph->wordAtIndex(wordPoint_->word) : nullptr;
}

int PanelFind::findText(const std::string& text, int direction, bool fromStart, bool wholeWord, bool display,
                        const textPoint* stopPoint)
{
    if (!TextFinder::isSearchableText(text))
        return 0;
    TextFlow* flow = searchedFlow(true);
    if (!flow)
        return 0;
    PageView* view = mainPageView();
    // Cleared before the search, so a miss, or a hit that is not whole-word, leaves no old word
    // position behind.
    wordPoint_.reset();
    wordFlow_.reset();
    TextFindOptions options;
    options.direction = direction;
    options.ignoreCase = ignoresCase();
    options.wholeWord = wholeWord;
    const TextFinder::Search search =
        TextFinder(*flow).find(text, options, fromStart, display ? view : nullptr, stopPoint);
    if (!search.searched)
        return 0;
    const std::optional<TextFindRange>& found = search.found;
    if (found) {
        // currentFlow_ is kept on any hit. The word position is kept only for whole-word searches,
        // with character offset 0, the start of the word.
        currentFlow_ = flow->weak_from_this();
        if (wholeWord) {
            wordFlow_ = flow->weak_from_this();
            wordPoint_ = textPoint{found->start.paragraph, found->start.word, 0};
        }
    }
    // Called on a hit and on a miss alike. On a miss the end is a default textPoint and only the
    // display refresh runs.
    if (display)
        showHit(flow, found ? found->end : textPoint{}, found.has_value());
    return found ? 1 : 0;
}

void PanelFind::showHit(TextFlow* flow, const textPoint& end, bool found)
{
    PageView* view = mainPageView();
    LayoutDocument* document = view ? view->document() : nullptr;
    if (found) {
        TextItem* column = textItemOf(flow->item(end));
        flow->scrollCurrentWordToVisible(column, view);
        if (TextSelection* selection = flow->textSelection())
            selection->updateFontPanel();
    }
    // No list of objects is passed, so the refresh names no particular items.
    if (document)
        document->display().notifyUpdate(view, static_cast<const std::vector<kit::Object*>*>(nullptr));
}

TextItem* PanelFind::replaceSelectionWith(const std::string& text, bool display)
{
    PageView* view = mainPageView();
    LayoutDocument* document = view ? view->document() : nullptr;
    TextItem* first = document ? document->paragraphs().firstSelectedTextItem() : nullptr;
    TextFlow* flow = first ? first->flow() : nullptr;
    if (!flow || !isAcceptableText(text))
        return nullptr;
    wordPoint_.reset();
    wordFlow_.reset();
    TextItem* column = textItemOf(TextFinder(*flow).replaceSelection(text, first, display));
    if (display && document)
        document->display().notifyUpdate(view, static_cast<const std::vector<kit::Object*>*>(nullptr));
    return column;
}

int PanelFind::replaceAllText(const std::string& find, const std::string& replacement)
{
    if (!TextFinder::isSearchableText(find) || !isAcceptableText(replacement)) {
        kit::beep();
        return 0;
    }
    const bool ignoreCase = ignoresCase();
    // With case ignored, a replacement equal to the search text apart from case is refused with a
    // beep before any flow is looked up.
    if (ignoreCase && TextFinder::equalIgnoringCase(find, replacement)) {
        kit::beep();
        return 0;
    }
    TextFlow* flow = searchedFlow(true);
    if (!flow)
        return 0;
    // A flow is only searched in a view that shows its document.
    PageView* view = mainPageView();
    // view is not checked here because searchedFlow answers a flow only when mainPageView gave an
    // editing view whose document has a selected text item.
    const int replaced = view->document()->paragraphs().replaceAllInFlow(*flow, find, replacement, ignoreCase, view);
    wordPoint_.reset();
    wordFlow_.reset();
    if (replaced == 0)
        kit::beep();
    return replaced;
}
