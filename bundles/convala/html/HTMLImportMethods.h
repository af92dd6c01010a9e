#pragma once

// The HTML reader: the handlers that turn a page's tags and text into a
// document's text, registered in keyword groups on the document, the run's
// context and the active text flow for the length of one import. Tags that
// are interchange codes act as they do in the interchange format; the
// character tags (B, STRONG, I, EM, CITE, VAR, TT, CODE, KBD, SAMP), P,
// the headings and the other block elements, lists, tables and A are
// HTML's own.
//
// Everything a read keeps (the remembered monospace fonts, the separator
// seen, the margins, the lists and tables open) lives in its run
// (HTMLImportState), never in the process: one import leaves nothing
// behind for the next.

#include "bundles/convala/icf/ICFImportMethods.h"
#include "bundles/convala/markup/ZynImportRun.h"

#include "core/Object.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kit {
class Font;
}
class HTMLMarkupElement;
class HTMLMarkupStream;
class LayoutDocument;
class StyleChar;
class TextFlow;
class ZynDispatchTable;

// What one HTML read keeps: its own copy of the interchange reader's values
// (the interchange handlers read them, told by `format` which format they
// read), the stream for its progress, and the fonts the monospace tags
// replaced. It also stands for the document as the target of the
// document's handlers.
class HTMLImportState : public ICFImportState {
public:
    // Monospace tags nest at most this deep; deeper ones are ignored.
    static constexpr std::size_t MaxMonospaceDepth = 64;

    HTMLImportState() { format = ICFImportFormat::HTML; }
    std::string className() const override { return "HTMLImportState"; }

    HTMLMarkupStream* stream = nullptr;
    // The font each open monospace tag replaced, innermost last.
    std::vector<kit::Font*> monospaceFonts;
    // The flow's paragraphs when its text was last laid out as the page
    // was read.
    int paragraphsLaidOut = -1;
    // The paragraphs before this one that the layout has settled may keep
    // their words packed.
    int packFrom = 0;

    // ---- Block structure. A block's edge ends the paragraph only once
    // something was written in it, and the break is made when the next
    // thing is written: nested blocks and a page's last block make no
    // empty paragraphs, and a paste ends where its text ends.
    enum class Line {
        Empty, // nothing written since the last break
        Label, // only a list item's number or bullet
        Text,
    };
    Line line = Line::Empty;
    // Paragraph breaks owed to the next thing written.
    int pendingBreaks = 0;
    // A link's token was the last thing written: it stands apart as a
    // word does, so the space written before the link's text is its own.
    bool afterToken = false;

    // Lists and tables nest at most this deep; deeper ones read as their
    // text, and their end tags still pair.
    static constexpr std::size_t MaxNesting = 64;
    // Items stand at most this many tabs in: deeper ones would leave no room
    // on the line for their text, so they stay at the deepest indent.
    static constexpr std::size_t MaxListIndent = 8;
    struct List {
        bool ordered = false;
        int next = 1;     // the next item's number
        int step = 1;     // -1 where the list counts down
        char type = '1';  // 1, a, A, i or I
    };
    std::vector<List> lists;
    int listsBeyond = 0;
    // A table's row becomes a paragraph, its cells parted by tabs.
    struct Table {
        int cells = 0;       // cells begun in the row
        bool inCell = false; // a cell is open
        bool cellHasText = false;
        // What was owed when the cell began, for a cell that wrote nothing.
        int breaksBefore = 0;
        Line lineBefore = Line::Empty;
    };
    std::vector<Table> tables;
    int tablesBeyond = 0;
};

struct HTMLImportMethods {
    // The handlers and the driver's reader; once per process is enough.
    static void install();

    // ---- Registration, in the document class's order, and its undoing.
    static void registerDocument(ZynImportRun& run, ZynDispatchTable& table, HTMLMarkupStream& stream);
    static void unregisterDocument(ZynImportRun& run, ZynDispatchTable& table);
    static void registerTextFlow(ZynDispatchTable& table, kit::Object* flow);
    static void unregisterTextFlow(ZynDispatchTable& table, kit::Object* flow);
    static void registerStyleParagraph(ZynDispatchTable& table, kit::Object* target);
    static void unregisterStyleParagraph(ZynDispatchTable& table, kit::Object* target);
    static void registerStyleChar(ZynDispatchTable& table, kit::Object* target);
    static void unregisterStyleChar(ZynDispatchTable& table, kit::Object* target);

    // ---- What the tags do.
    // A character tag on one character style: B and STRONG bold, I, EM,
    // CITE and VAR italic (a start tag on, an end tag off); TT, CODE, KBD
    // and SAMP switch to Courier at the size in force, and their end tag
    // gives back the font its start replaced (nothing when none is left).
    static void applyCharacterTag(StyleChar& style, HTMLMarkupElement& element, HTMLImportState* state);
    // A run of text at the flow's caret: pieces between spaces and tabs
    // as words, a tab as a tab word.
    // The answer says whether a word longer than a word may be was split.
    static bool addText(TextFlow& flow, const std::string& text);
    // The leading for a line height (twips) with the font (without one,
    // the body font): automatic leading with the height above the font's
    // x-height added.
    static float leadingForLineHeight(int twips, const kit::Font* font, const kit::Font* bodyFont = nullptr);

    // ---- Block structure (HTMLImportMethodsBlocks.cpp).
    // A tag that shapes paragraphs: P, headings, DIV and the other blocks,
    // BR, PRE, lists and their items, tables, their rows and cells.
    static void blockTag(TextFlow& flow, HTMLMarkupElement& element, HTMLImportState& state);
    // Before anything is written at the caret: the breaks owed, or the
    // space between two blocks of a table cell.
    static void beginContent(TextFlow& flow, HTMLImportState& state);
    // A line end of preformatted text: a paragraph break of its own.
    static void lineEnd(HTMLImportState& state);
    // An ordered list item's number as the list's type writes it (1, a,
    // A, i, I); decimal where the type has no way to write it.
    static std::string itemNumber(int number, char type);

    // The link's token holds at most this many characters of its address.
    static constexpr std::size_t MaxTokenText = 253;

    // ---- Keyword lists (null-ended).
    static const char* const documentHTMLKeywordList[];
    static const char* const footnoteHTMLKeywordList[];
    static const char* const graphicHTMLKeywordList[];
    static const char* const infoHTMLKeywordList[];
    static const char* const tableSetupHTMLKeywordList[];
    static const char* const unsupportedHTMLKeywordList[];
    static const char* const tableHTMLKeywordList[];
    static const char* const textHTMLKeywordList[];
    static const char* const paragraphHTMLKeywordList[];
    static const char* const autonumberHTMLKeywordList[];
    static const char* const paragraphStyleHTMLKeywordList[];
    static const char* const rulerHTMLKeywordList[];
    static const char* const charStyleHTMLKeywordList[];
};
