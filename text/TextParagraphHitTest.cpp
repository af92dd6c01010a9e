/*
 * Maps a point in a column to the paragraph's word and letter under it. hitWordAtPoint first
 * limits the search to the words the column holds. It then looks for an exact hit by binary search
 * over word rectangles, then tries the column's last word, then takes the nearest word by
 * missedRectBy. The chosen word becomes the current word and gets its insert point, except a
 * multi-piece word whose bands all miss the point. Letter, deadspace and exactness come back
 * through optional out-pointers.
 */
#include "text/TextParagraph.h"

#include "text/TextColumn.h"
#include "text/TextWord.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <vector>

// How far the point misses the rect, 0 when inside it; a rect lying wholly above the point counts
// as infinitely far. For origin (10,20), size (30,10): point (25,15) gives 20-15 = 5, point (5,15)
// gives min(5,5) = 5, point (25,40) gives FLT_MAX.
float missedRectBy(const kit::Point& point, const kit::Rect& rect)
{
    if (kit::pointInRect(point, rect))
        return 0;
    const float minX = rect.origin.x, maxX = rect.origin.x + rect.size.width;
    const float minY = rect.origin.y, maxY = rect.origin.y + rect.size.height;
    const float x = point.x, y = point.y;
    if (minX < x && x < maxX) {
        if (y < minY)
            return minY - y;
        if (y == maxY)
            return 0;
        return FLT_MAX; // a word above the point is never near
    }
    if (minY < y && y < maxY)
        return x <= minX ? minX - x : x - maxX;
    const float dx = x <= minX ? minX - x : x - maxX;
    if (y < minY)
        return std::min(dx, minY - y);
    if (y > maxY)
        return FLT_MAX;
    return std::min(dx, y - maxY);
}

namespace {
// True when the point's y lies strictly inside the rect's vertical span, whatever its x.
bool inBand(const kit::Point& point, const kit::Rect& r)
{
    return r.origin.y < point.y && point.y < r.origin.y + r.size.height;
}

int containingPiece(const std::vector<kit::Rect>& rects, const kit::Point& point)
{
    for (std::size_t k = 0; k < rects.size(); ++k)
        if (kit::pointInRect(point, rects[k]))
            return int(k);
    return -1;
}
} // namespace

// Single-click form that drops whether the hit was exact.
TextWord* TextParagraph::hitWordAtPoint(int* letter, TextColumn* column, kit::Point point, bool* inDeadspace)
{
    bool exact = false;
    return hitWordAtPoint(letter, column, point, inDeadspace, &exact, 1);
}

TextWord* TextParagraph::hitWordAtPoint(int* letterOut, TextColumn* column, kit::Point point, bool* deadOut,
                                        bool* exactOut, int clicks)
{
    int letterLocal = 0;
    bool deadLocal = false, exactLocal = false;
    // Null out-pointers bind to locals, so every later path writes all three results without
    // checks.
    int& letter = letterOut ? *letterOut : letterLocal;
    bool& dead = deadOut ? *deadOut : deadLocal;
    bool& exact = exactOut ? *exactOut : exactLocal;
    letter = 0;
    dead = false;
    exact = false;
    if (!column || ownWords().empty())
        return nullptr;
    const textPoint& startPoint = column->startPoint();
    const textPoint& endPoint = column->endPoint();
    int start = startPoint.word;
    // A letter of -1 at the end point means the column stops before that word. Outside the
    // column's start or end paragraph, the range opens to the paragraph's first or last word.
    int end = endPoint.letter == -1 ? endPoint.word - 1 : endPoint.word;
    if (start < 0)
        return nullptr;
    const int last = wordCount() - 1;
    const int at = index();
    if (at != startPoint.paragraph)
        start = 0;
    if (at != endPoint.paragraph || end >= last)
        end = last;
    if (start < 0 || end < 0)
        return nullptr;
    start = std::min(start, last);

    TextWord* candidate = wordCount() == 1 ? firstWord() : nullptr;
    int piece = -1;
    if (!candidate) {
        // Binary search comparing the point with each word's last rect: above it, or left of it
        // within its band, goes down; below or right goes up. The bounds move to middle, not past
        // it, so a repeated middle ends the search: low 3 and high 4 give middle 3 twice.
        int low = start, high = end, previous = -1;
        for (;;) {
            const int middle = low + (high - low) / 2;
            if (middle == previous)
                break;
            previous = middle;
            TextWord* word = wordAtIndex(middle);
            const std::vector<kit::Rect> rects = word->wholeWordRects();
            if (rects.empty())
                break;
            const int k = containingPiece(rects, point);
            if (k >= 0) {
                candidate = word;
                piece = k;
                break;
            }
            const kit::Rect& r = rects.back();
            const float top = r.origin.y, bottom = r.origin.y + r.size.height;
            if (point.y < top || (point.y < bottom && point.x < r.origin.x)) {
                high = middle;
            } else if (point.y >= bottom || point.x >= r.origin.x + r.size.width) {
                low = middle;
            } else {
                std::fprintf(stderr, "hit inside %s; shouldn't happen!\n", word->text());
                candidate = word;
                piece = int(rects.size()) - 1;
                break;
            }
        }
    }
    // Next comes the column's last word; a point right of its last rect, inside that rect's band,
    // is deadspace.
    if (!candidate) {
        TextWord* word = wordAtIndex(end);
        const std::vector<kit::Rect> rects = word->wholeWordRects();
        const int k = containingPiece(rects, point);
        if (k >= 0) {
            candidate = word;
            piece = k;
        } else if (!rects.empty() && inBand(point, rects.back())
                   && point.x >= rects.back().origin.x + rects.back().size.width) {
            dead = true;
        }
    }
    // Nearest word by its first rect, walking back from end: words whose band holds the point beat
    // all others. After one is found, the first word outside the band ends the walk, as an exact
    // hit on piece 0, when the best miss is under 0.001.
    if (!candidate) {
        float best = FLT_MAX, bestInBand = FLT_MAX;
        bool foundInBand = false;
        for (int w = end; w >= start; --w) {
            TextWord* word = wordAtIndex(w);
            const std::vector<kit::Rect> rects = word->wholeWordRects();
            if (rects.empty())
                continue;
            const float distance = missedRectBy(point, rects.front());
            if (inBand(point, rects.front())) {
                if (!foundInBand || distance < bestInBand) {
                    candidate = word;
                    bestInBand = distance;
                    foundInBand = true;
                }
            } else if (foundInBand) {
                if (bestInBand < 0.001f) {
                    piece = 0;
                    break;
                }
            } else if (distance < best) {
                candidate = word;
                best = distance;
            }
        }
    }
    if (!candidate)
        candidate = wordAtIndex(end);
    if (!candidate)
        return nullptr;

    const std::vector<kit::Rect> rects = candidate->wholeWordRects();
    // A WholeWord result puts the caret at letter 0, and a single click moves it to the next word
    // unless this is the paragraph's last.
    if (piece >= 0) {
        letter = candidate->hitAtPoint(point.x, piece);
        if (letter == TextWord::WholeWord) {
            letter = 0;
            if (clicks == 1 && candidate != lastWord())
                candidate = nextWord(candidate);
        }
        setCurrentWord(candidate);
        candidate->setInsertPoint(letter);
        exact = true;
        return candidate;
    }
    // The piece whose band holds the point sets the letter: its first offset, or, right of it, the
    // next piece's first offset or the word's length. With no band matching, letter is 0 and the
    // caret stays where it was.
    if (rects.size() > 1) {
        for (std::size_t k = 0; k < rects.size(); ++k) {
            const kit::Rect& r = rects[k];
            if (!inBand(point, r))
                continue;
            if (point.x >= r.origin.x + r.size.width)
                letter = k + 1 < rects.size() ? candidate->firstOffsetForPiece(int(k) + 1) : candidate->length();
            else
                letter = candidate->firstOffsetForPiece(int(k));
            candidate->setInsertPoint(letter);
            setCurrentWord(candidate);
            exact = true;
            return candidate;
        }
        letter = 0;
        return candidate;
    }
    const kit::Rect r = rects.empty() ? kit::Rect{} : rects.front();
    bool toStart;
    // Left of the rect goes to the start unless the point is below it; otherwise only a point
    // above goes to the start. A point left of and below the word lands at its end.
    if (point.x < r.origin.x)
        toStart = !(point.y >= r.origin.y + r.size.height);
    else
        toStart = point.y < r.origin.y;
    if (toStart) {
        candidate->setInsertToStart();
        letter = 0;
    } else {
        candidate->setInsertToEnd();
        letter = candidate->length();
    }
    setCurrentWord(candidate);
    return candidate;
}
