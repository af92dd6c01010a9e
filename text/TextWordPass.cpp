#include "text/TextWordPass.h"

#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Words a pass may leave unpacked before it packs them again: a few pages'
// worth, against the millions of a long document.
constexpr std::size_t Budget = 1 << 16;

} // namespace

TextWordPass::TextWordPass(const TextFlow& flow)
    : flow_(&flow), mark_(flow.wordPasses_.unpacked.size()), wordsBefore_(flow.wordPasses_.words),
      depth_(++flow.wordPasses_.open)
{
}

TextWordPass::~TextWordPass()
{
    const TextFlow* flow = flow_.get();
    if (!flow)
        return;
    // What an inner pass leaves waits for the outer one; the last to end
    // packs whatever is still out.
    if (--flow->wordPasses_.open == 0)
        flow->packUnpackedFrom(0);
}

TextParagraph* TextWordPass::paragraph(int index)
{
    if (index != at_)
        packOwn();
    at_ = index;
    const TextFlow* flow = flow_.get();
    return flow ? flow->paragraphAtIndex(index) : nullptr;
}

void TextWordPass::moveOn() { packOwn(); }

void TextWordPass::packOwn()
{
    const TextFlow* flow = flow_.get();
    if (!flow || depth_ != flow->wordPasses_.open || flow->wordPasses_.words - wordsBefore_ < Budget)
        return;
    packAgain();
}

void TextWordPass::packAgain()
{
    const TextFlow* flow = flow_.get();
    if (!flow || depth_ != flow->wordPasses_.open)
        return;
    flow->packUnpackedFrom(mark_);
    flow->wordPasses_.words = wordsBefore_;
}

// ---- The flow's share: what the passes over it unpacked.

void TextFlow::noteUnpacked(TextParagraph& paragraph, std::size_t words) const
{
    if (wordPasses_.open == 0 || paragraph.passNoted_)
        return;
    paragraph.passNoted_ = true;
    wordPasses_.unpacked.push_back(&paragraph);
    wordPasses_.words += words;
}

void TextFlow::forgetUnpacked(const TextParagraph& paragraph) const
{
    if (!paragraph.passNoted_)
        return;
    // The marks of the passes open count places in the list: it keeps them.
    for (TextParagraph*& noted : wordPasses_.unpacked)
        if (noted == &paragraph)
            noted = nullptr;
    const_cast<TextParagraph&>(paragraph).passNoted_ = false;
}

void TextFlow::packUnpackedFrom(std::size_t from) const
{
    if (from >= wordPasses_.unpacked.size())
        return;
    std::vector<TextParagraph*> unpacked(wordPasses_.unpacked.begin() + std::ptrdiff_t(from),
                                         wordPasses_.unpacked.end());
    wordPasses_.unpacked.resize(from);
    if (from == 0)
        wordPasses_.words = 0;
    for (TextParagraph* paragraph : unpacked) {
        if (!paragraph)
            continue;
        paragraph->passNoted_ = false;
        // Only what stands laid out, and never the caret's: the caret holds
        // a word of it, and a table's cells are worked on as a whole.
        if (paragraph->wordsPacked() || paragraph == currentParagraph_ || paragraph->dirty() ||
            typeid(*paragraph) != typeid(TextParagraph))
            continue;
        paragraph->packWords();
    }
}

int layOutAndPackBefore(TextFlow& flow, int from, int index)
{
    // While layout is deferred, an edit's layout stops once past the
    // paragraph after the one edited.
    TextParagraph* edited = flow.paragraphAtIndex(index - 2);
    if (!edited)
        return from;
    (void)flow.recomputeUnsettled(edited, false);
    // The layout keeps the words of the one it took for edited and of the
    // caret's out; the caret's packs next time, once the caret has moved on.
    (void)flow.packSettledWords(from, index - 1);
    const int caret = flow.currentParagraph() ? flow.indexOfParagraph(flow.currentParagraph()) : -1;
    return caret >= 0 ? std::min(caret, index - 1) : index - 1;
}
