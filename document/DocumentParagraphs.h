#pragma once

// The document's paragraphs and text as one call: whoever asks (an
// inspector, a remote request, find and replace) names the paragraphs and
// the change; the document walks them, lays each flow out once and tells
// its views and clients once. What the text engine tells its document
// arrives here too.

#include <functional>
#include <string>

class DocumentView;
class LayoutDocument;
class StyleParagraph;
class TextFlow;
class TextItem;
class TextParagraph;
class TextSelection;

class DocumentParagraphs {
public:
    explicit DocumentParagraphs(LayoutDocument& document) : document_(document) {}
    DocumentParagraphs(const DocumentParagraphs&) = delete;
    DocumentParagraphs& operator=(const DocumentParagraphs&) = delete;

    // A change to the paragraph styles of a run of paragraphs: what each
    // style takes, and what the change asks of the layout.
    struct ParagraphChange {
        std::function<void(StyleParagraph* style)> apply;
        // The characters' measures change: each paragraph's own character
        // style takes the change too, and its words are measured again.
        bool recomputeWords = false;
        // The last paragraph's keep-together run is found again, and the
        // paragraph after it laid out too.
        bool keepTogether = false;
        // The outline numbers run again from the first paragraph.
        bool renumber = false;
    };
    // The paragraphs first..last of the flow (held to its paragraphs) take
    // the change, from the last to the first; the flow is laid out once and
    // the views, the given one first, and the clients hear of it once. No
    // undo record. False for a flow without paragraphs.
    bool changeParagraphs(TextFlow& flow, int first, int last, const ParagraphChange& change, DocumentView* view);
    // The paragraph style changed in place: in each flow, the paragraphs
    // whose own style it is (in tables too) are measured and laid out
    // again, the document is marked edited, and the views and clients hear
    // of it once a flow that had one. False when no paragraph has it.
    bool paragraphStyleChanged(const StyleParagraph* style, DocumentView* view);
    // A named paragraph style was edited (its values already converted into
    // the paragraphs based on it): those paragraphs, and with renumber every
    // numbered one after the numbers run again, are measured again; each
    // flow is laid out once, the views and clients hear of it once, and the
    // document is marked edited.
    void paragraphStyleEdited(const StyleParagraph* style, bool renumber, DocumentView* view);
    // The first selected item, when it is a text column: the one find and
    // replace act on.
    TextItem* firstSelectedTextItem() const;
    // Replace All in the flow: every occurrence replaced in one pass, one
    // undo step pushed, the flow laid out once and the views told (the
    // given one first). Answers how many were replaced.
    int replaceAllInFlow(TextFlow& flow, const std::string& find, const std::string& replacement, bool ignoreCase,
                         DocumentView* view);
    // What the text engine tells its document.
    void paragraphAtCaretChanged(TextParagraph* paragraph, bool caretMoved);
    void textSelectionChanged(const TextSelection* selection);
    // Lays out the column's text with announcements and page layout held
    // back; a page count that changed lays the pages out once afterwards.
    void recomputeFromTextItem(TextItem* item);

private:
    LayoutDocument& document_;
};
