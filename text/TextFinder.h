#pragma once

// Find and replace in one flow. The search goes word by word: a search
// text with spaces is matched against a word and as many following words,
// special words (tabs, graphics, markers) passed over; only A to Z fold
// when case is ignored; fi and fl ligatures match their two letters where
// the paragraph sets ligatures. The caller says which flow, from where and
// how; the finder keeps no state between calls.
//
// Texts are bytes of the documents' set.

#include "text/TextPoint.h"

#include <memory>
#include <optional>
#include <string>

class DocumentView;
class TextColumn;
class TextFlow;
class ReplacedParagraphs;
class TextWordPass;

struct TextFindOptions {
    int direction = 1; // 1 forward, anything else backward
    bool ignoreCase = false;
    // A hit is a whole word: forward, the word less the punctuation around
    // it; backward, the word as it stands.
    bool wholeWord = false;
    // Past the end of the flow to its start (or back from the start to the
    // end) once, until the start word has been tested again.
    bool wrap = true;
};

struct TextFindRange {
    textPoint start;
    textPoint end;
};

class TextFinder {
public:
    static constexpr std::size_t MaxTextBytes = 1024;

    explicit TextFinder(TextFlow& flow) : flow_(flow) {}

    // At most MaxTextBytes, no control character but tab and line feed.
    static bool isAcceptableText(const std::string& bytes);
    // Acceptable, not empty and not only spaces.
    static bool isSearchableText(const std::string& bytes);
    // Equal letter for letter when A to Z fold.
    static bool equalIgnoringCase(const std::string& a, const std::string& b);

    // The hit of text from start, nothing selected. A stop point ends the
    // scan once its word has been tested.
    std::optional<TextFindRange> scan(const std::string& text, const TextFindOptions& options, const textPoint& start,
                                      const textPoint* stopPoint = nullptr) const;

    // Where Find Next or Previous goes on from: forward the end of the
    // selection (of its whole word in whole-word searches, so that the next
    // occurrence right after it is found), backward just before its start;
    // without a selection the caret. Nothing without a current paragraph.
    std::optional<textPoint> searchStart(const TextFindOptions& options) const;

    struct Search {
        bool searched = false; // false: there was nothing to search from
        std::optional<TextFindRange> found;
    };
    // Find Next or Previous. fromStart: from the start of the flow, the
    // selection taken away first (drawn in view when given). The hit is
    // selected (drawn in view when given) and the caret goes to its end.
    Search find(const std::string& text, const TextFindOptions& options, bool fromStart, DocumentView* view,
                const textPoint* stopPoint = nullptr);

    // Replaces the selection, or inserts at the caret; answers the column at
    // the replaced place (nil when the flow has none there). column: where a
    // deletion is made when the flow finds no column. With display the
    // deleted text goes where Undelete finds it, and the words are laid out
    // as they change.
    TextColumn* replaceSelection(const std::string& text, TextColumn* column, bool display);

    struct ReplaceAll {
        int replaced = 0;
        // What puts the text back in one step: the caller pushes it on the
        // document's undo stack. Nil when nothing was replaced or a
        // paragraph could not be kept.
        std::unique_ptr<ReplacedParagraphs> record;
        ReplaceAll();
        ReplaceAll(ReplaceAll&&) noexcept;
        ReplaceAll& operator=(ReplaceAll&&) noexcept;
        ~ReplaceAll();
    };
    // Every occurrence, in one pass from the start of the flow to its end
    // without wrapping: each is replaced once and inserted text is never
    // searched. The selection is taken away first (in view when given).
    // What it has passed is laid out as it goes, every few pages' worth of
    // changed words, and packs again; the rest only by the caller
    // (completeLayout), once the record is pushed. The pass over the flow
    // is the caller's, and packs again what the layout leaves settled.
    ReplaceAll replaceAll(TextWordPass& pass, const std::string& find, const std::string& replacement,
                          bool ignoreCase, TextColumn* column, DocumentView* view);

private:
    TextFlow& flow_;
};
