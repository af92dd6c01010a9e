#include "text/TextFinder.h"

#include "core/CharClass.h"
#include "foundation/StyleChar.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/ReplacedParagraphs.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordPass.h"

#include <algorithm>
#include <vector>

namespace {

unsigned char fold(unsigned char c, bool ignoreCase)
{
    return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// What is searched for, prepared once.
struct Needle {
    std::string text; // folded, ligatures spelt out
    int spaces = 0;   // the number of following words each candidate takes
    bool ignoreCase = false;
    bool wholeWord = false;
    int direction = 1;
};

// A word with the words joined to it: its text as the search sees it, and
// for every character where a hit starting there starts, and where a hit
// ending with it ends.
struct Candidate {
    std::string text;
    std::vector<textPoint> starts;
    std::vector<textPoint> ends;
    int firstLength = 0; // characters of the first word
    void clear()
    {
        text.clear();
        starts.clear();
        ends.clear();
    }
};

void appendWord(Candidate& candidate, const TextWord& word, int paragraph, int index, bool ligatures,
                bool ignoreCase)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.text());
    for (int i = 0; i < word.length(); ++i) {
        const unsigned char c = bytes[i];
        const textPoint start{paragraph, index, i}, end{paragraph, index, i + 1};
        if (ligatures && (c == TextFiLigature || c == TextFlLigature)) {
            candidate.text += 'f';
            candidate.text += c == TextFiLigature ? 'i' : 'l';
            candidate.starts.insert(candidate.starts.end(), 2, start);
            candidate.ends.insert(candidate.ends.end(), 2, end);
        } else {
            candidate.text += static_cast<char>(fold(c, ignoreCase));
            candidate.starts.push_back(start);
            candidate.ends.push_back(end);
        }
    }
}

enum class Built { Yes, NotAWord, RanOut };

// The candidate of the word at index: special words are no candidates,
// and are passed over when the following words are joined.
Built buildCandidate(const TextParagraph& paragraph, int paragraphIndex, int index, const Needle& needle,
                     Candidate& candidate)
{
    candidate.clear();
    const TextWord* word = paragraph.wordAtIndex(index);
    if (!word || word->isSpecial())
        return Built::NotAWord;
    const bool ligatures = paragraph.ligatures();
    appendWord(candidate, *word, paragraphIndex, index, ligatures, needle.ignoreCase);
    candidate.firstLength = int(candidate.text.size());
    const TextWord* previous = word;
    int previousIndex = index;
    int at = index;
    for (int need = needle.spaces; need > 0;) {
        const TextWord* next = paragraph.wordAtIndex(++at);
        if (!next)
            return Built::RanOut;
        if (next->isSpecial())
            continue;
        candidate.text += ' ';
        candidate.starts.push_back({paragraphIndex, at, 0});
        candidate.ends.push_back({paragraphIndex, previousIndex, previous->length()});
        appendWord(candidate, *next, paragraphIndex, at, ligatures, needle.ignoreCase);
        previous = next;
        previousIndex = at;
        --need;
    }
    return Built::Yes;
}

// The offset of the hit in the candidate, or -1. letter: where in the first
// word the search starts (-1: from its end, searching backward).
int matchIn(const Candidate& candidate, const Needle& needle, int letter)
{
    const std::string& text = candidate.text;
    const int length = int(text.size());
    const int size = int(needle.text.size());
    if (needle.wholeWord) {
        if (needle.direction != 1)
            return text == needle.text ? 0 : -1;
        int from = 0, to = length;
        while (to > 0 && kit::isPunct(static_cast<unsigned char>(text[std::size_t(to - 1)])))
            --to;
        while (from < to && kit::isPunct(static_cast<unsigned char>(text[std::size_t(from)])))
            ++from;
        return to - from == size && text.compare(std::size_t(from), std::size_t(size), needle.text) == 0 ? from : -1;
    }
    if (size > length)
        return -1;
    // The letter as an offset of the candidate (ligatures take two).
    int offset = 0;
    if (letter < 0) {
        offset = length - size;
    } else {
        while (offset < candidate.firstLength && candidate.starts[std::size_t(offset)].letter < letter)
            ++offset;
    }
    if (needle.direction == 1) {
        for (int o = offset; o + size <= length; ++o)
            if (text.compare(std::size_t(o), std::size_t(size), needle.text) == 0)
                return o;
        return -1;
    }
    for (int o = std::min(offset, length - size); o >= 0; --o)
        if (text.compare(std::size_t(o), std::size_t(size), needle.text) == 0)
            return o;
    return -1;
}

// The scan, word by word from the start in the needle's direction. With
// wrap it goes on past the end of the flow to its start (or back from the
// start to the end) once and stops once the start word has been tested
// again; without, it stops at the end. A stop point ends the scan once its
// word has been tested.
std::optional<TextFindRange> scanFlow(TextWordPass& pass, const TextFlow& flow, const Needle& needle, textPoint start,
                                      const textPoint* stopPoint, bool wrap)
{
    const int count = flow.paragraphCount();
    if (count == 0 || needle.text.empty())
        return std::nullopt;
    int p = std::clamp(start.paragraph, 0, count - 1);
    int w = start.word;
    int letter = start.letter;
    const int startParagraph = p, startWord = w;
    const bool forward = needle.direction == 1;
    int wraps = 0;
    Candidate candidate;
    for (;;) {
        const TextParagraph* paragraph = pass.paragraph(p);
        const bool atStop = stopPoint && p == stopPoint->paragraph && w == stopPoint->word;
        if (paragraph && w >= 0 && w + needle.spaces < paragraph->wordCount()) {
            const Built built = buildCandidate(*paragraph, p, w, needle, candidate);
            if (built == Built::Yes) {
                const int at = matchIn(candidate, needle, letter);
                if (at >= 0) {
                    const std::size_t last = std::size_t(at) + needle.text.size() - 1;
                    return TextFindRange{candidate.starts[std::size_t(at)], candidate.ends[last]};
                }
            } else if (built == Built::RanOut && forward) {
                w = paragraph->wordCount() - 1;
            }
        }
        if (atStop || (wraps > 0 && p == startParagraph && w == startWord) || wraps > 1)
            return std::nullopt;
        if (forward) {
            letter = 0;
            if (!paragraph || ++w >= paragraph->wordCount()) {
                w = 0;
                if (++p >= count) {
                    p = 0;
                    ++wraps;
                }
            }
        } else {
            letter = -1;
            if (--w < 0) {
                if (--p < 0) {
                    p = count - 1;
                    ++wraps;
                }
                const TextParagraph* before = pass.paragraph(p);
                w = before ? before->wordCount() - 1 : -1;
            }
        }
        if (wraps > 0 && !wrap)
            return std::nullopt;
    }
}

Needle prepare(const std::string& text, const TextFlow& flow, bool ignoreCase, bool wholeWord, int direction)
{
    Needle needle;
    needle.ignoreCase = ignoreCase;
    needle.wholeWord = wholeWord;
    needle.direction = direction == 1 ? 1 : -1;
    needle.spaces = int(std::count(text.begin(), text.end(), ' '));
    const TextParagraph* current = flow.currentParagraph();
    const bool ligatures = current && current->ligatures();
    for (unsigned char c : text) {
        if (ligatures && (c == TextFiLigature || c == TextFlLigature)) {
            needle.text += 'f';
            needle.text += c == TextFiLigature ? 'i' : 'l';
        } else {
            needle.text += static_cast<char>(fold(c, ignoreCase));
        }
    }
    return needle;
}

bool onlySpaces(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A deletion keeps the look of the text after it with a style entry where
// it was. One equal to the style already in force there changes nothing
// the text shows, and would keep the word from its plain form: a word of a
// long document then keeps its own advances and never packs again.
void dropEntryInForce(const TextFlow& flow, const textPoint& at)
{
    const TextParagraph* paragraph = flow.paragraphAtIndex(at.paragraph);
    TextWord* word = paragraph ? paragraph->wordAtIndex(at.word) : nullptr;
    const StyleChar* entry = word ? word->styleAt(at.letter) : nullptr;
    if (!entry || entry->isSingleSymbol())
        return;
    textPoint before{at.paragraph, at.word, at.letter - 1};
    const StyleChar* inForce = flow.styleCharAt(&before);
    if (inForce && inForce != entry && inForce->isEqual(*entry))
        word->dropStyleEntry(at.letter);
}

} // namespace

bool TextFinder::isAcceptableText(const std::string& bytes)
{
    if (bytes.size() > MaxTextBytes)
        return false;
    for (unsigned char c : bytes)
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
            return false;
    return true;
}

bool TextFinder::isSearchableText(const std::string& bytes)
{
    return !bytes.empty() && isAcceptableText(bytes) && !onlySpaces(bytes);
}

bool TextFinder::equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return fold(static_cast<unsigned char>(x), true) == fold(static_cast<unsigned char>(y), true);
           });
}

std::optional<TextFindRange> TextFinder::scan(const std::string& text, const TextFindOptions& options,
                                              const textPoint& start, const textPoint* stopPoint) const
{
    const Needle needle = prepare(text, flow_, options.ignoreCase, options.wholeWord, options.direction);
    // A search through a long document read packed leaves it so.
    TextWordPass pass(flow_);
    return scanFlow(pass, flow_, needle, start, stopPoint, options.wrap);
}

std::optional<textPoint> TextFinder::searchStart(const TextFindOptions& options) const
{
    textPoint start{};
    TextSelection* selection = flow_.textSelection();
    if (selection && !selection->isEmpty()) {
        if (options.direction == 1) {
            start = selection->end();
            if (options.wholeWord)
                flow_.nextWholeWord(&start);
        } else {
            start = selection->start();
            if (start.letter == 0) {
                start.letter = -1;
                if (start.word > 0) {
                    --start.word;
                } else if (start.paragraph > 0) {
                    --start.paragraph;
                    const TextParagraph* before = flow_.paragraphAtIndex(start.paragraph);
                    start.word = before ? std::max(0, before->wordCount() - 1) : 0;
                }
            } else {
                --start.letter;
            }
        }
        return start;
    }
    if (!flow_.currentParagraph())
        return std::nullopt;
    flow_.getCurrentTextPoint(&start);
    return start;
}

TextFinder::Search TextFinder::find(const std::string& text, const TextFindOptions& options, bool fromStart,
                                    DocumentView* view, const textPoint* stopPoint)
{
    Search search;
    if (fromStart) {
        flow_.removeSelectionInViews(view);
        const textPoint origin{};
        flow_.setCurrentPoint(&origin);
    }
    const std::optional<textPoint> start = searchStart(options);
    if (!start)
        return search;
    search.searched = true;
    search.found = scan(text, options, *start, stopPoint);
    if (const std::optional<TextFindRange>& found = search.found) {
        if (view)
            flow_.drawAndSetSelectionType(SelectionChar, &found->start, &found->end, false, view, 0);
        else
            flow_.selectBetween(&found->start, &found->end, int(SelectionChar));
        flow_.setCurrentPoint(&found->end);
    }
    return search;
}

TextColumn* TextFinder::replaceSelection(const std::string& text, TextColumn* column, bool display)
{
    TextSelection* selection = flow_.textSelection();
    const bool selects = selection && !selection->isEmpty();
    textPoint position{};
    if (selects)
        position = selection->start();
    else
        flow_.getCurrentTextPoint(&position);
    TextColumn* at = flow_.item(flow_.firstTextItem(), &position);
    if (selects) {
        selection->deleteFromItem(at ? at : column, display, display);
        dropEntryInForce(flow_, position);
    }
    textPoint styled = position;
    if (StyleChar* style = flow_.styleCharAt(&styled))
        flow_.setCharStyle(style->copy());
    TextParagraph* paragraph = flow_.currentParagraph();
    const std::size_t last = text.size() - 1;
    // A line feed that lands at the start of the next word takes the word
    // space before it: the characters after it then begin a word of their own.
    bool ownWord = false;
    for (std::size_t i = 0; i < text.size() && paragraph; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool recompute = i == 0 || i == last || c == ' ' || c == '\n';
        paragraph->addByte(c, recompute, true);
        paragraph->setDirty(true);
        if (c == '\n') {
            paragraph = flow_.currentParagraph();
            const TextWord* word = paragraph ? paragraph->currentWord() : nullptr;
            ownWord = word && word->insertPoint() == 0 && word->length() > 0;
        } else if (c == ' ') {
            ownWord = false;
        }
    }
    if (ownWord && paragraph && text.back() != '\n')
        paragraph->addByte(' ', true, true);
    flow_.markDocumentEdited();
    return at;
}

TextFinder::ReplaceAll::ReplaceAll() = default;
TextFinder::ReplaceAll::ReplaceAll(ReplaceAll&&) noexcept = default;
TextFinder::ReplaceAll& TextFinder::ReplaceAll::operator=(ReplaceAll&&) noexcept = default;
TextFinder::ReplaceAll::~ReplaceAll() = default;

TextFinder::ReplaceAll TextFinder::replaceAll(TextWordPass& pass, const std::string& find,
                                              const std::string& replacement, bool ignoreCase, TextColumn* column,
                                              DocumentView* view)
{
    const Needle needle = prepare(find, flow_, ignoreCase, false, 1);
    flow_.removeSelectionInViews(view);

    // One pass from the start to the end: the scan goes on after each
    // inserted text, so the replacement is never searched.
    auto record = std::make_unique<ReplacedParagraphs>(flow_, ReplacedParagraphs::Gives::Words);
    bool undoable = true;
    ReplaceAll result;
    textPoint at{};
    // The words of the paragraphs changed since the last layout.
    std::size_t waiting = 0;
    int changed = -1;
    int packFrom = 0;
    {
        TextFlow::DeferLayout defer(flow_);
        while (const std::optional<TextFindRange> found = scanFlow(pass, flow_, needle, at, nullptr, false)) {
            if (waiting >= EditWaitingWords && found->start.paragraph > changed) {
                packFrom = layOutAndPackBefore(flow_, packFrom, found->start.paragraph);
                waiting = 0;
            }
            undoable = undoable && record->willChange(found->start.paragraph);
            flow_.selectBetween(&found->start, &found->end, int(SelectionChar));
            (void)replaceSelection(replacement, column, false);
            flow_.getCurrentTextPoint(&at);
            record->didChange(at.paragraph);
            ++result.replaced;
            if (at.paragraph != changed) {
                changed = at.paragraph;
                const TextParagraph* paragraph = flow_.paragraphAtIndex(changed);
                waiting += paragraph ? std::size_t(paragraph->wordCount()) : 0;
            }
        }
        // What the last layout left out by the caret, which has moved on.
        if (packFrom > 0)
            (void)flow_.packSettledWords(packFrom, flow_.paragraphCount());
    }
    if (result.replaced == 0)
        return result;
    record->finish();
    if (undoable)
        result.record = std::move(record);
    return result;
}
