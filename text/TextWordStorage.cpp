/*
 * Implements the two stores declared in the header. WordPieceList keeps its first piece in place
 * and creates the shared More block only when extra pieces, style slots or whole widths appear;
 * releaseIfEmpty frees the block again once all three are gone. WordLetters moves between the
 * inside form, a block of letters only, and a full block. Any write that would change advances
 * read from a font first stores them as floats through keepAdvances, and reserve clears the tail
 * in place whenever the existing room suffices.
 */
#include "text/TextWordStorage.h"

#include "foundation/StyleChar.h"

#include <algorithm>
#include <cstring>
#include <utility>

// ---- Pieces and style slots.

WordPieceList::More::~More() = default;

WordPieceList::~WordPieceList() = default;

// Style slots hold unique pointers and are not copied; the block is created only when the other
// list has extra pieces or whole widths.
WordPieceList::WordPieceList(const WordPieceList& other) : first_(other.first_)
{
    if (other.size() > 1)
        more().pieces = other.more_->pieces;
    if (other.hasWhole())
        setWhole(other.wholeWidth(), other.wholeScreenWidth());
}

WordPieceList& WordPieceList::operator=(const WordPieceList& other)
{
    if (this != &other) {
        first_ = other.first_;
        if (other.size() > 1)
            more().pieces = other.more_->pieces;
        else if (more_)
            more_->pieces.clear();
        if (other.hasWhole())
            setWhole(other.wholeWidth(), other.wholeScreenWidth());
        else
            dropWhole();
        // The block may still hold this list's own styles, and it is freed only when those are
        // gone too.
        releaseIfEmpty();
    }
    return *this;
}

void WordPieceList::setWhole(float width, float screenWidth)
{
    More& m = more();
    m.wholeWidth = width;
    m.wholeScreenWidth = screenWidth;
    m.hasWhole = true;
}

void WordPieceList::dropWhole()
{
    if (more_) {
        more_->hasWhole = false;
        more_->wholeWidth = more_->wholeScreenWidth = -1;
    }
    releaseIfEmpty();
}

WordPieceList::More& WordPieceList::more()
{
    if (!more_)
        more_ = std::make_unique<More>();
    return *more_;
}

void WordPieceList::releaseIfEmpty()
{
    if (more_ && more_->pieces.empty() && more_->styles.empty() && !more_->hasWhole)
        more_.reset();
}

// resize(3) keeps the first piece plus two in the block; 0 and 1 both leave only the first.
void WordPieceList::resize(std::size_t n)
{
    if (n <= 1) {
        if (more_)
            more_->pieces.clear();
        releaseIfEmpty();
        return;
    }
    more().pieces.resize(n - 1);
}

void WordPieceList::assign(std::size_t n, const WordPiece& piece)
{
    first_ = piece;
    if (n > 1) {
        more().pieces.assign(n - 1, piece);
        return;
    }
    if (more_)
        more_->pieces.clear();
    releaseIfEmpty();
}

WordPieceList::StyleSlots& WordPieceList::styles() { return more().styles; }

void WordPieceList::dropStyles()
{
    if (more_)
        more_->styles.clear();
    releaseIfEmpty();
}

// ---- Letters.

WordLetters::~WordLetters()
{
    if (onHeap_)
        delete[] heap_.block;
}

void WordLetters::reserve(int entries, int keep)
{
    const int old = capacity();
    keep = std::clamp(keep, 0, old);
    // Advances read from the font that are not all kept: none kept reads as
    // all 0, some kept must be kept as they read now.
    const bool someDerivedGo = keepsNoAdvances() && fontAdvances() && keep < measuredCount();
    if (someDerivedGo && keep == 0) {
        setFontAdvances(nullptr, 0);
    }
    const bool keepDerived = keepsNoAdvances() && !(someDerivedGo && keep > 0);
    if (entries <= old) {
        // Every word made passes here (twice while text is read in): each
        // array is cleared as one run, not entry by entry.
        const std::size_t tail = std::size_t(old - keep);
        if (tail == 0)
            return;
        if (!keepDerived)
            keepAdvances();
        if (!onHeap_) {
            // The points from `keep` on: half a byte, then whole bytes.
            int from = keep;
            // With keep 3 and capacity 14, point 3 (the high half of byte 1) is cleared on its
            // own, then bytes 2 to 6 cover points 4 to 13.
            if (from % 2 != 0) {
                setHyphen(from, 0);
                ++from;
            }
            std::memset(inline_.hyphens + from / 2, 0, std::size_t(old - from + 1) / 2);
            std::memset(inline_.text + keep, 0, tail);
            return;
        }
        if (heap_.lettersOnly) {
            // A letters-only block keeps its points either after the letters or in the field
            // array, and the field array is cleared only up to HeapHyphens.
            if (heap_.hyphensInBlock)
                std::memset(heapHyphenArea() + keep, 0, tail);
            else if (keep < HeapHyphens)
                std::fill(heap_.hyphens + keep, heap_.hyphens + HeapHyphens, 0);
            std::memset(heapText() + keep, 0, tail);
            return;
        }
        // In a full block the advances are stored, so clearScreenWidths always acts here; the
        // points are bytes or shorts depending on capacity.
        std::fill_n(heapWidths() + keep, tail, 0.0f);
        clearScreenWidths(keep, old);
        if (heapHyphenBytes())
            std::memset(heapHyphenArea() + keep, 0, tail);
        else
            std::fill_n(reinterpret_cast<short*>(heapHyphenArea()) + keep, tail, short(0));
        std::memset(heapText() + keep, 0, tail);
        return;
    }
    if (keepDerived && entries <= DerivedCapacity) {
        rebuildLettersOnly(entries, keep);
        return;
    }
    // Widths that became floats go back to pixels when the kept ones allow.
    bool floats = false;
    // A kept screen advance such as 3.5 makes the new block use floats; if every kept one is a
    // whole pixel, it goes back to bytes.
    for (int i = 0; i < keep && !floats; ++i)
        floats = !isPixel(screenWidth(i));
    rebuild(entries, keep, floats);
}

void WordLetters::keepAdvances()
{
    if (!keepsNoAdvances())
        return;
    const int entries = capacity();
    bool floats = false;
    for (int i = 0; i < entries && !floats; ++i)
        floats = !isPixel(screenWidth(i));
    // The values read through width and screenWidth, whether derived or 0, become the stored ones
    // at the same capacity.
    rebuild(entries, entries, floats);
}

void WordLetters::rebuild(int entries, int keep, bool floats)
{
    const std::size_t count = std::size_t(entries);
    // Value-initialised: every entry starts at zero.
    auto* block = new unsigned char[blockSize(entries, floats)]();
    auto* madeWidths = reinterpret_cast<float*>(block);
    auto* madeScreen = madeWidths + count;
    // The pointers follow the layout the heap accessors read: widths, screen floats when floats,
    // points, screen pixels when not floats, then letters.
    auto* madePoints = reinterpret_cast<unsigned char*>(madeWidths + (floats ? 2 : 1) * count);
    const std::size_t pointSize = hyphenSize(entries);
    auto* madePixels = madePoints + count * pointSize;
    auto* madeText = madePixels + (floats ? 0 : count);
    for (int i = 0; i < keep; ++i) {
        madeWidths[i] = width(i);
        if (floats)
            madeScreen[i] = screenWidth(i);
        else
            madePixels[i] = static_cast<unsigned char>(screenWidth(i));
        if (pointSize == 1)
            madePoints[i] = static_cast<unsigned char>(hyphen(i));
        else
            reinterpret_cast<short*>(madePoints)[i] = static_cast<short>(hyphen(i));
    }
    // The const text() is used because the other one calls keepAdvances, which would rebuild while
    // this copy still reads the old form; the old block is freed only afterwards.
    std::copy_n(std::as_const(*this).text(), keep, madeText);
    if (onHeap_)
        delete[] heap_.block;
    heap_ = Heap{block, nullptr, entries, 0, false, false, {}};
    onHeap_ = true;
    screenFloats_ = floats;
}

void WordLetters::rebuildLettersOnly(int entries, int keep, bool hyphensInBlock)
{
    // Any non-zero point kept at HeapHyphens or beyond moves the points into the block, since the
    // field array holds only the first HeapHyphens.
    for (int i = HeapHyphens; i < keep && !hyphensInBlock; ++i)
        hyphensInBlock = hyphen(i) != 0;
    const std::size_t count = std::size_t(entries);
    auto* block = new unsigned char[(hyphensInBlock ? 2 : 1) * count]();
    std::copy_n(std::as_const(*this).text(), keep, block);
    // The font pointer and measured count come from the current form, read before heap_ is
    // replaced.
    Heap made{block, fontAdvances(), entries, static_cast<unsigned short>(measuredCount()), true, hyphensInBlock, {}};
    for (int i = 0; i < keep; ++i) {
        const auto point = static_cast<unsigned char>(hyphen(i));
        if (hyphensInBlock)
            block[count + std::size_t(i)] = point;
        else if (i < HeapHyphens)
            made.hyphens[i] = point;
    }
    if (onHeap_)
        delete[] heap_.block;
    heap_ = made;
    onHeap_ = true;
    screenFloats_ = false;
}

bool WordLetters::leaveBlock(int count)
{
    const int kept = capacity();
    if (kept > DerivedCapacity || count < 0 || count > kept)
        return false;
    // Above InlineCapacity the letters stay in a letters-only block. Up to it they go back inside,
    // each point keeping its low four bits: point 3 lands in the high half of byte 1.
    if (kept > InlineCapacity) {
        // The advances go; what the block's letters read is set by the caller.
        rebuildLettersOnly(kept, kept);
        setFontAdvances(nullptr, 0);
        return true;
    }
    // made starts zeroed, with no font pointer and no letters measured.
    Inline made{};
    std::copy_n(heapText(), kept, made.text);
    for (int i = 0; i < kept; ++i)
        made.hyphens[i / 2] = static_cast<unsigned char>(made.hyphens[i / 2] | (hyphen(i) & 0x0F) << (i % 2 * 4));
    delete[] heap_.block;
    inline_ = made;
    onHeap_ = false;
    screenFloats_ = false;
    return true;
}

bool WordLetters::blockZeroFrom(int from, int to) const
{
    for (int i = std::max(from, 0); i < to; ++i)
        if (heapWidths()[i] != 0.0f || screenWidth(i) != 0.0f)
            return false;
    return true;
}

bool WordLetters::storedForChangeFrom(int from)
{
    if (!keepsNoAdvances())
        return true;
    // Advances past the measured letters, or with no font pointer, already read 0, so changing
    // them needs no block. The moves ask from 0, so they store any advances that exist.
    if (!fontAdvances() || from >= measuredCount())
        return false;
    keepAdvances();
    return true;
}

void WordLetters::clearWidths(int from, int to)
{
    if (from >= to || !storedForChangeFrom(from))
        return;
    std::fill(heapWidths() + from, heapWidths() + to, 0.0f);
}

void WordLetters::clearScreenWidths(int from, int to)
{
    if (from >= to || !storedForChangeFrom(from))
        return;
    if (screenFloats_)
        std::fill(heapScreenFloats() + from, heapScreenFloats() + to, 0.0f);
    else
        std::fill(heapScreenPixels() + from, heapScreenPixels() + to, 0);
}

void WordLetters::moveWidths(int to, int from, int count)
{
    if (count <= 0 || !storedForChangeFrom(0))
        return;
    std::memmove(heapWidths() + to, heapWidths() + from, std::size_t(count) * sizeof(float));
}

void WordLetters::moveScreenWidths(int to, int from, int count)
{
    if (count <= 0 || !storedForChangeFrom(0))
        return;
    if (screenFloats_)
        std::memmove(heapScreenFloats() + to, heapScreenFloats() + from, std::size_t(count) * sizeof(float));
    else
        std::memmove(heapScreenPixels() + to, heapScreenPixels() + from, std::size_t(count));
}
