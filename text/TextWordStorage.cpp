#include "text/TextWordStorage.h"

#include "foundation/StyleChar.h"

#include <algorithm>
#include <cstring>

// ---- Pieces and style slots.

WordPieceList::More::~More() = default;

WordPieceList::~WordPieceList() = default;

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
    if (entries <= old) {
        // Every word made passes here (twice while text is read in): each
        // array is cleared as one run, not entry by entry.
        const std::size_t tail = std::size_t(old - keep);
        if (tail == 0)
            return;
        std::fill_n(widths() + keep, tail, 0.0f);
        clearScreenWidths(keep, old);
        if (!onHeap_)
            for (int i = keep; i < old; ++i)
                setHyphen(i, 0);
        else if (heapHyphenBytes())
            std::memset(heapHyphenArea() + keep, 0, tail);
        else
            std::fill_n(reinterpret_cast<short*>(heapHyphenArea()) + keep, tail, short(0));
        std::memset(text() + keep, 0, tail);
        return;
    }
    // Widths that became floats go back to pixels when the kept ones allow.
    bool floats = false;
    for (int i = 0; i < keep && !floats; ++i)
        floats = !isPixel(screenWidth(i));
    rebuild(entries, keep, floats);
}

void WordLetters::rebuild(int entries, int keep, bool floats)
{
    const std::size_t count = std::size_t(entries);
    // Value-initialised: every entry starts at zero.
    auto* block = new unsigned char[blockSize(entries, floats)]();
    auto* madeWidths = reinterpret_cast<float*>(block);
    auto* madeScreen = madeWidths + count;
    auto* madePoints = reinterpret_cast<unsigned char*>(madeWidths + (floats ? 2 : 1) * count);
    const std::size_t pointSize = hyphenSize(entries);
    auto* madePixels = madePoints + count * pointSize;
    auto* madeText = madePixels + (floats ? 0 : count);
    std::copy_n(widths(), keep, madeWidths);
    for (int i = 0; i < keep; ++i) {
        if (floats)
            madeScreen[i] = screenWidth(i);
        else
            madePixels[i] = static_cast<unsigned char>(screenWidth(i));
        if (pointSize == 1)
            madePoints[i] = static_cast<unsigned char>(hyphen(i));
        else
            reinterpret_cast<short*>(madePoints)[i] = static_cast<short>(hyphen(i));
    }
    std::copy_n(text(), keep, madeText);
    if (onHeap_)
        delete[] heap_.block;
    heap_ = Heap{entries, block};
    onHeap_ = true;
    screenFloats_ = floats;
}

void WordLetters::clearScreenWidths(int from, int to)
{
    if (from >= to)
        return;
    if (screenFloats_)
        std::fill(heapScreenFloats() + from, heapScreenFloats() + to, 0.0f);
    else
        std::fill(screenPixels() + from, screenPixels() + to, 0);
}

void WordLetters::moveScreenWidths(int to, int from, int count)
{
    if (count <= 0)
        return;
    if (screenFloats_)
        std::memmove(heapScreenFloats() + to, heapScreenFloats() + from, std::size_t(count) * sizeof(float));
    else
        std::memmove(screenPixels() + to, screenPixels() + from, std::size_t(count));
}
