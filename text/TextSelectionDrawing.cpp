// What a selection shows on screen: its highlight in each column, and the
// attributes of the selected text in the font panel and the accessory.

#include "text/TextSelection.h"

#include "foundation/FontAccessoryValues.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "graphics/DrawContext.h"
#include "graphics/FontManager.h"
#include "text/TextColumn.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPoint.h"
#include "text/TextWord.h"

#include <algorithm>
#include <cmath>

namespace {

bool takesParagraphBreak(int endType)
{
    return endType == SelectionPara || endType == SelectionCharTail || endType == SelectionWordTail;
}

// True when a and b are at least one unit apart, judged by the integer part of their difference:
// 10.0 and 10.7 give trunc(-0.7) = 0, so no; 10.0 and 11.2 give trunc(-1.2) = -1, so yes.
bool differsByOne(float a, float b) { return std::trunc(a - b) != 0.0f; }

// The rectangles of the word's letters from..to (to exclusive), one per piece.
std::vector<kit::Rect> rectsOfWord(const TextWord* word, int from, int to)
{
    // One slot per piece, and at least one, so a word with no pieces still gives getSelectionRects
    // room to write. The count it returns is clamped to the buffer, so a negative count yields no
    // rectangles and resize never adds blank ones.
    std::vector<kit::Rect> rects(std::size_t(std::max<int>(word->numWordPieces(), 1)));
    const int n = std::clamp(word->getSelectionRects(rects.data(), from, to), 0, int(rects.size()));
    rects.resize(std::size_t(n));
    return rects;
}

// A range from a letter to the same letter gives the caret's rectangle there; a word that returns
// none gives an empty rectangle.
kit::Rect caretOf(const TextWord* word, int letter)
{
    const std::vector<kit::Rect> rects = rectsOfWord(word, letter, letter);
    return rects.empty() ? kit::Rect{} : rects.front();
}

// The width is right minus left and may be negative; highlightRectsInItem turns such rectangles
// around before clipping.
kit::Rect spanX(float left, float right, float y, float height)
{
    return kit::makeRect(left, y, right - left, height);
}

} // namespace

std::vector<kit::Rect> TextSelection::highlightRectsInItem(TextColumn* column) const
{
    std::vector<kit::Rect> result = unclippedHighlightRectsInItem(column);
    if (result.empty())
        return result;
    // No further than the column's text is drawn, and so redrawn: a border
    // box that a negative indent widens reaches past it where no line hangs.
    kit::Rect area{};
    // A transformed column's area is its frame size in column coordinates, widened by the hang on
    // both sides, so it starts at minus the left hang. Otherwise the update bounds are moved by
    // the frame's origin into column coordinates.
    if (column->isTransformed()) {
        const float left = column->hangLeft();
        area = kit::makeRect(-left, 0, column->frame().size.width + left + column->hangRight(),
                             column->frame().size.height);
    } else {
        column->getUpdateBounds(&area, nullptr);
        area = kit::offsetRect(area, -column->frame().origin.x, -column->frame().origin.y);
    }
    for (kit::Rect& r : result) {
        // The inversion covers a rectangle whichever way its size points.
        if (r.size.width < 0)
            r = kit::makeRect(r.origin.x + r.size.width, r.origin.y, -r.size.width, r.size.height);
        if (r.size.height < 0)
            r = kit::makeRect(r.origin.x, r.origin.y + r.size.height, r.size.width, -r.size.height);
        // An empty rectangle is left as it is rather than clipped. A flipped one is set right
        // first: x 100 with width -20 becomes x 80 with width 20.
        if (!kit::isEmptyRect(r))
            r = kit::intersectionRect(r, area);
    }
    return result;
}

std::vector<kit::Rect> TextSelection::unclippedHighlightRectsInItem(TextColumn* column) const
{
    std::vector<kit::Rect> result;
    // With no column, no flow, or a column outside the chain from start to end, there is nothing
    // to highlight.
    if (!column || !flow_ || !containsItem(column))
        return result;
    const bool breakTaken = takesParagraphBreak(endType_);
    const TextParagraph* startParagraph = flow_->paragraphAtIndex(start_.paragraph);
    const TextParagraph* endParagraph = flow_->paragraphAtIndex(end_.paragraph);
    const TextWord* startWord = startParagraph ? startParagraph->wordAtIndex(start_.word) : nullptr;
    const TextWord* endWord = endParagraph ? endParagraph->wordAtIndex(end_.word) : nullptr;

    // Start and end inside one single-piece word need only that word's rectangles. When the end
    // type takes the paragraph break, the last rectangle stretches to the right edge of the
    // paragraph's border.
    if (startWord && start_.paragraph == end_.paragraph && start_.word == end_.word &&
        startWord->numWordPieces() == 1) {
        result = rectsOfWord(startWord, start_.letter, end_.letter);
        if (breakTaken && !result.empty()) {
            kit::Rect& last = result.back();
            last.size.width = kit::maxX(startParagraph->borderInItem(column)) - last.origin.x;
        }
        return result;
    }

    TextColumn* startItem = flow_->item(column, &start_);
    TextColumn* endItem = flow_->item(column, &end_);
    // Only paragraphs both selected and shown in this column count. The last is the column's end
    // paragraph, less one when its end word offset is -1, and never past the end's paragraph.
    int first = std::max(column->startParagraph(), start_.paragraph);
    int last = column->endParagraph() - (column->endWordOffset() == -1 ? 1 : 0);
    last = std::min(last, end_.paragraph);
    kit::Rect frameArea{};
    bool haveArea = false;
    // frameArea becomes the union of these paragraphs' borders in the column. With none, it stays
    // an empty rectangle at the origin.
    for (int i = first; i <= last; ++i) {
        const TextParagraph* paragraph = flow_->paragraphAtIndex(i);
        if (!paragraph)
            continue;
        const kit::Rect border = paragraph->borderInItem(column);
        frameArea = haveArea ? kit::unionRect(frameArea, border) : border;
        haveArea = true;
    }
    const float right = kit::maxX(frameArea);
    const float left = kit::minX(frameArea);

    // With no start word, the start falls at the top left of the area. With no end word, e is an
    // empty rectangle.
    kit::Rect s = startWord ? caretOf(startWord, start_.letter) : kit::makeRect(left, kit::minY(frameArea), 0, 0);
    kit::Rect e = endWord ? caretOf(endWord, end_.letter) : kit::Rect{};
    float endX = kit::maxX(e);
    // A column that does not hold the start begins at the area's top left. One that does not hold
    // the end runs to the bottom left, with endX at the right edge, so the highlight reaches to
    // the column's end.
    if (column != startItem)
        s.origin = frameArea.origin;
    if (column != endItem) {
        e = kit::makeRect(left, kit::maxY(frameArea), 0, 0);
        endX = right;
    }

    // Start and end sit on different lines. block runs the full width from the start's top to the
    // end's bottom; before is the part left of the start, after the part right of endX.
    if (differsByOne(s.origin.y, e.origin.y)) {
        if (breakTaken)
            endX = right;
        const kit::Rect block = spanX(left, right, s.origin.y, kit::maxY(e) - s.origin.y);
        const kit::Rect before = spanX(left, s.origin.x, s.origin.y, s.size.height);
        const kit::Rect after = spanX(endX, right, e.origin.y, e.size.height);
        // Lines that are not adjacent, or overlap across, take three rectangles. Adjacent lines
        // that do not overlap take two halves. Example: start at x 200, y 0, height 12 and end at
        // y 12 with endX 50 give block height 24, split into 200..right at y 0 and left..50 at y
        // 12.
        if (differsByOne(kit::maxY(s), e.origin.y) || s.origin.x < endX) {
            // Inverting the two parts again leaves the block without them.
            result = {block, before, after};
        } else {
            kit::Rect top, bottom;
            kit::divideRect(block, top, bottom, block.size.height / 2.0f, kit::RectEdge::MinY);
            result = {spanX(s.origin.x, right, top.origin.y, top.size.height),
                      spanX(left, endX, bottom.origin.y, bottom.size.height)};
        }
        return result;
    }
    // On one line a single span runs from the start's x to endX. Its height is the whole area's
    // when e is a zero-size rectangle, else the start caret's height.
    if (breakTaken)
        endX = right;
    const float height = e.size.width == 0.0f && e.size.height == 0.0f ? frameArea.size.height : s.size.height;
    result.push_back(spanX(s.origin.x, endX, s.origin.y, height));
    return result;
}

void TextSelection::drawSelfInItem(TextColumn* column, const Paint& paint)
{
    (void)paint;
    // With no current drawing context nothing is inverted; the paint argument plays no part.
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return;
    for (const kit::Rect& r : highlightRectsInItem(column))
        context->highlightRect(r);
}

void TextSelection::updateFontPanel()
{
    if (!flow_)
        return;
    FontAccessoryValues* accessory = StyleChar::fontAccessory(false);
    kit::FontManager& fontManager = kit::FontManager::sharedFontManager();

    // The style in force at a point, the point moved to where that style
    // begins: its entry, or the paragraph's start where the paragraph's own
    // style is in force. The walk back visits each run once.
    auto runBeginningAt = [this](textPoint* at) -> const StyleChar* {
        const StyleChar* run = flow_->styleCharAt(at);
        if (const TextParagraph* paragraph = flow_->paragraphAtIndex(at->paragraph);
            paragraph && run == paragraph->charStyle()) {
            at->word = 0;
            at->letter = 0;
        }
        return run;
    };

    // The end is exclusive, so the comparison begins with the letter before it, and that run's
    // values become the reference ones.
    textPoint p = end_;
    stepBackTextPoint(&p);
    const StyleChar* reference = runBeginningAt(&p);
    if (!reference)
        return;
    kit::Font* referenceFont = reference->font();
    kit::ColorRef color = reference->color();
    float leading = reference->leading();
    float tracking = reference->tracking();
    float wordSpace = reference->accessoryWordSpace();
    float vertical = reference->vertical();
    float condense = reference->condense();
    bool multiple = false;

    // Only the font decides "multiple". Leading and word space become mixed on any difference.
    // Tracking, vertical and condense become mixed only one unit or more apart: tracking 2.0
    // against 2.6 stays 2.0, against 3.0 it turns mixed. A mixed value never reverts.
    auto compare = [&](const StyleChar* run) {
        if (run->font() && run->font() != referenceFont)
            multiple = true;
        if (!accessory)
            return;
        auto equalOrMixed = [](float& value, float other) {
            if (value != StyleMixedValue && value != other)
                value = StyleMixedValue;
        };
        auto withinOneOrMixed = [](float& value, float other) {
            if (value != StyleMixedValue && differsByOne(value, other))
                value = StyleMixedValue;
        };
        equalOrMixed(leading, run->leading());
        equalOrMixed(wordSpace, run->accessoryWordSpace());
        withinOneOrMixed(tracking, run->tracking());
        withinOneOrMixed(vertical, run->vertical());
        withinOneOrMixed(condense, run->condense());
    };
    auto allMixed = [&] {
        return leading == StyleMixedValue && wordSpace == StyleMixedValue && tracking == StyleMixedValue &&
               vertical == StyleMixedValue && condense == StyleMixedValue;
    };

    // The walk goes back run by run until it reaches the start or passes the flow's first
    // paragraph. It stops early once the font is multiple and every accessory value is mixed, or
    // there is no accessory, since nothing further can change the result.
    while (TextPointCmp(&p, &start_) > 0 && p.paragraph >= 0) {
        if (multiple && (!accessory || allMixed()))
            break;
        stepBackTextPoint(&p);
        const StyleChar* run = runBeginningAt(&p);
        if (!run)
            break;
        compare(run);
    }

    // Typing goes on in the style at the start, past single-symbol letters.
    textPoint q = start_;
    const StyleChar* startStyle = flow_->styleCharAt(&q);
    // If stepping back leaves the flow, the last single-symbol style found is kept as the start
    // style.
    while (startStyle && startStyle->isSingleSymbol() && q.paragraph >= 0) {
        stepBackTextPoint(&q);
        if (q.paragraph < 0)
            break;
        startStyle = flow_->styleCharAt(&q);
    }
    if (!startStyle)
        return;
    // The flow's typing style copies the start style's values, and the start style then joins the
    // comparison like any run.
    if (StyleChar* typing = flow_->charStyle())
        typing->takeCharStyleValuesFrom(startStyle);
    compare(startStyle);

    fontManager.setSelectedFont(startStyle->font(), multiple);
    if (!accessory)
        return;
    // The colour shown is the reference run's; the walk does not compare colours.
    accessory->setColor(color);
    accessory->setNewLeading(leading);
    accessory->setNewTracking(tracking);
    accessory->setNewWordSpace(wordSpace);
    accessory->setNewVertical(vertical);
    accessory->setNewCondense(condense);
    accessory->setLangId(langId());
    accessory->setMessage(stringFor(flow_->services(), "SetFontSelection"));
}
