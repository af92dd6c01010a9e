#include "text/ReplacedParagraphs.h"

#include "core/Archiver.h"
#include "core/Compression.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "text/PackedWords.h"
#include "text/TableParagraph.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordPass.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <new>
#include <optional>

namespace {

bool isHeaderOrFooter(const TextWord& word)
{
    return word.isSpecialType(TextWordHeaderMarker) || word.isSpecialType(TextWordFooterMarker);
}

std::vector<TextWordSpecial*> headersAndFooters(const TextParagraph& paragraph)
{
    std::vector<TextWordSpecial*> markers;
    // Packed words are plain words and breaks: no marker among them, and
    // no reason to make them again.
    if (paragraph.wordsPacked())
        return markers;
    for (const auto& word : paragraph.wordList())
        if (isHeaderOrFooter(*word))
            if (auto* marker = dynamic_cast<TextWordSpecial*>(word.get()))
                markers.push_back(marker);
    return markers;
}

// A header or footer marker put back takes the frame of the marker it
// replaces (the same kind, in the same order), not the copy it was kept
// with: the frame is the document's master item, with whatever it holds
// since. Listed before the marker it replaces goes, it keeps the frame in
// the document.
void takeOverMarkers(const std::vector<TextWordSpecial*>& now, const std::vector<TextWordSpecial*>& back)
{
    std::vector<TextWordSpecial*> free = now;
    for (TextWordSpecial* marker : back) {
        auto same = std::find_if(free.begin(), free.end(), [&](const TextWordSpecial* other) {
            return other && other->wordType() == marker->wordType();
        });
        if (same == free.end())
            continue;
        marker->takeFrameOf(**same);
        *same = nullptr;
    }
}

void listMarkers(const std::vector<TextWordSpecial*>& back, TextDocument* document)
{
    if (!document)
        return;
    for (TextWordSpecial* marker : back) {
        marker->becomeFramesMaster();
        if (marker->isSpecialType(TextWordHeaderMarker))
            document->addHeader(marker);
        else
            document->addFooter(marker);
    }
}

// Every character style of the paragraph, its own and its words', in a
// fixed order.
template <class Visit>
void eachCharStyle(const TextParagraph& paragraph, Visit visit)
{
    if (const StyleParagraph* style = paragraph.paragraphStyle())
        if (StyleChar* own = style->charStyle())
            visit(*own);
    // Packed words hold no style entries: not made again for nothing.
    if (paragraph.wordsPacked())
        return;
    for (const auto& word : paragraph.wordList())
        if (const auto* styles = word->theStyles())
            for (const auto& each : *styles)
                if (each)
                    visit(*each);
}

std::vector<kit::ColorRef> colorsOf(const TextParagraph& paragraph)
{
    std::vector<kit::ColorRef> colors;
    eachCharStyle(paragraph, [&](const StyleChar& style) { colors.push_back(style.color()); });
    return colors;
}

// The paragraph read back takes the very colours it was kept with, where
// they still match: its file then reads as the one it came from.
void shareColors(const TextParagraph& paragraph, const std::vector<kit::ColorRef>& colors)
{
    if (colorsOf(paragraph).size() != colors.size())
        return;
    std::size_t i = 0;
    eachCharStyle(paragraph, [&](StyleChar& style) {
        const kit::ColorRef& kept = colors[i++];
        if (kept && style.color() && kept != style.color() && kept->isEqual(*style.color()))
            style.setColor(kept);
    });
}

// Bytes of paragraphs a block gathers before it is packed: enough for the
// packing to find what repeats from one word to the next.
constexpr std::size_t BlockBytes = 1 << 18;

} // namespace

std::size_t ReplacedParagraphs::Kept::add(std::string_view bytes)
{
    if (open_.size() >= BlockBytes)
        close();
    entries_.push_back({blocks_.size(), open_.size(), bytes.size()});
    open_.append(bytes);
    return entries_.size() - 1;
}

void ReplacedParagraphs::Kept::close()
{
    if (open_.empty())
        return;
    Block block;
    block.size = open_.size();
    block.packed = kit::compressBytes(open_, block.bytes);
    if (!block.packed)
        block.bytes = std::move(open_);
    blocks_.push_back(std::move(block));
    open_.clear();
    // The next block is gathered in new room: this one's stays with it.
    open_.shrink_to_fit();
}

bool ReplacedParagraphs::Kept::readable() const
{
    std::string bytes;
    std::vector<std::size_t> sizes;
    sizes.reserve(blocks_.size());
    for (const Block& block : blocks_) {
        if (block.packed && !kit::decompressBytes(block.bytes, block.size, bytes))
            return false;
        sizes.push_back(block.packed ? bytes.size() : block.bytes.size());
    }
    for (const Entry& entry : entries_) {
        const std::size_t size = entry.block < sizes.size() ? sizes[entry.block] : open_.size();
        if (entry.offset > size || entry.length > size - entry.offset)
            return false;
    }
    return true;
}

std::string ReplacedParagraphs::Kept::at(std::size_t index) const
{
    if (index >= entries_.size())
        return {};
    const Entry& entry = entries_[index];
    const std::string* bytes = &open_;
    if (entry.block < blocks_.size()) {
        const Block& block = blocks_[entry.block];
        if (!block.packed) {
            bytes = &block.bytes;
        } else {
            if (readBlock_ != entry.block) {
                readBlock_ = SIZE_MAX;
                if (!kit::decompressBytes(block.bytes, block.size, read_))
                    return {};
                readBlock_ = entry.block;
            }
            bytes = &read_;
        }
    }
    if (entry.offset > bytes->size() || entry.length > bytes->size() - entry.offset)
        return {};
    return bytes->substr(entry.offset, entry.length);
}

ReplacedParagraphs::ReplacedParagraphs(TextFlow& flow, Gives gives) : flow_(&flow), gives_(gives) {}

ReplacedParagraphs::~ReplacedParagraphs() = default;

std::uint64_t ReplacedParagraphs::digest(const TextParagraph& paragraph)
{
    // FNV-1a over each word's kind, its letters and a zero.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    };
    auto word = [&add](int type, const char* letters, std::size_t length) {
        add(static_cast<unsigned char>(type & 0xFF));
        const auto* text = reinterpret_cast<const unsigned char*>(letters);
        for (std::size_t i = 0; i < length; ++i)
            add(text[i]);
        add(0);
    };
    // Packed words are read where they lie, not made again.
    if (const PackedWords* packed = paragraph.packedWords()) {
        packed->eachWord([&](const char* letters, std::size_t length) { word(0, letters, length); },
                         [&](const TextWord& whole) {
                             word(whole.wordType(), whole.text(), std::size_t(whole.length()));
                         });
        return hash;
    }
    for (const auto& each : paragraph.wordList())
        word(each->wordType(), each->text(), std::size_t(each->length()));
    return hash;
}

void ReplacedParagraphs::seal(Run& run, int through) const
{
    const TextFlow* flow = flow_.get();
    if (!flow)
        return;
    for (int i = run.first + int(run.digests.size()); i <= std::min(through, run.last); ++i) {
        const TextParagraph* paragraph = flow->paragraphAtIndex(i);
        run.digests.push_back(paragraph ? digest(*paragraph) : 0);
    }
}

bool ReplacedParagraphs::keep(const TextParagraph& paragraph, Run& run, Kept& kept)
{
    std::string stored;
    bool plain = false;
    try {
        // Most paragraphs hold plain words only: their short form costs a
        // fraction of the stored one to write and to read back.
        plain = paragraph.appendPlainForm(stored);
        if (!plain)
            stored = kit::Archiver::archivedDataWithRootObject(&paragraph);
    } catch (const kit::Exception&) {
        return false;
    }
    if (stored.empty())
        return false;
    run.plain.push_back(plain);
    const auto* cell = dynamic_cast<const TableParagraph*>(&paragraph);
    run.stored.push_back(kept.add(stored));
    run.tables.push_back(cell ? cell->table() : nullptr);
    run.colors.push_back(colorsOf(paragraph));
    return true;
}

bool ReplacedParagraphs::willChange(int index)
{
    if (!runs_.empty() && index <= runs_.back().last)
        return true;
    TextFlow* flow = flow_.get();
    const TextParagraph* paragraph = flow ? flow->paragraphAtIndex(index) : nullptr;
    if (!paragraph)
        return false;
    // The edit has left the run before: its paragraphs are still out.
    if (!runs_.empty()) {
        Run& last = runs_.back();
        seal(last, last.last);
        // The next paragraph joins a run of as many as it keeps: one run
        // for a stretch of changed paragraphs.
        if (index == last.last + 1 && std::size_t(last.last - last.first + 1) == last.stored.size()) {
            if (!keep(*paragraph, last, kept_))
                return false;
            last.last = index;
            return true;
        }
    }
    Run run;
    run.first = run.last = index;
    if (!keep(*paragraph, run, kept_))
        return false;
    runs_.push_back(std::move(run));
    return true;
}

void ReplacedParagraphs::didChange(int index)
{
    if (!runs_.empty() && index > runs_.back().last)
        runs_.back().last = index;
}

bool ReplacedParagraphs::willChangeStretch(int first, int last)
{
    TextFlow* flow = flow_.get();
    if (!flow || first < 0 || last < first || last >= flow->paragraphCount() ||
        (!runs_.empty() && first <= runs_.back().last))
        return false;
    if (!runs_.empty())
        seal(runs_.back(), runs_.back().last);
    Run run;
    run.first = first;
    run.last = last;
    for (int i = first; i <= last; ++i)
        if (!keep(*flow->paragraphAtIndex(i), run, kept_))
            return false;
    runs_.push_back(std::move(run));
    return true;
}

void ReplacedParagraphs::finish()
{
    TextFlow* flow = flow_.get();
    paragraphCount_ = flow ? flow->paragraphCount() : -1;
    for (Run& run : runs_)
        seal(run, run.last);
    kept_.close();
}

bool ReplacedParagraphs::mayBeValid() const
{
    const TextFlow* flow = flow_.get();
    return flow && !runs_.empty() && paragraphCount_ == flow->paragraphCount();
}

bool ReplacedParagraphs::isValid() const
{
    if (!mayBeValid())
        return false;
    const TextFlow* flow = flow_.get();
    for (const Run& run : runs_)
        for (int i = run.first; i <= run.last; ++i) {
            const TextParagraph* paragraph = flow->paragraphAtIndex(i);
            const std::size_t k = std::size_t(i - run.first);
            if (!paragraph || k >= run.digests.size() || digest(*paragraph) != run.digests[k])
                return false;
        }
    return true;
}

int ReplacedParagraphs::restore(TextDocument* document)
{
    if (!isValid())
        return -1;
    return putBack(document, WayBack::Kept);
}

int ReplacedParagraphs::restoreChecked(TextDocument* document)
{
    if (!mayBeValid())
        return -1;
    return putBack(document, WayBack::Kept);
}

int ReplacedParagraphs::takeBack(TextDocument* document, int index)
{
    const TextFlow* flow = flow_.get();
    if (!flow || runs_.size() != 1 || index < runs_.back().first - 1 || index >= flow->paragraphCount())
        return -1;
    runs_.back().last = index;
    return putBack(document, WayBack::Dropped);
}

std::unique_ptr<TextParagraph> ReplacedParagraphs::readBack(const Run& run, std::size_t k,
                                                            const StyleInfo* sheet) const
{
    std::unique_ptr<TextParagraph> paragraph;
    try {
        std::string stored = kept_.at(run.stored[k]);
        if (stored.empty())
            return nullptr;
        if (run.plain[k]) {
            paragraph = TextParagraph::fromPlainForm(stored, sheet);
            shareColors(*paragraph, run.colors[k]);
            return paragraph;
        }
        kit::Unarchiver unarchiver(std::move(stored));
        paragraph = unarchiver.decodeOwnedObject<TextParagraph>();
        // The styles read with it go with the reader: the paragraph takes
        // the sheet's own before they do.
        if (paragraph && paragraph->paragraphStyle())
            StyleInfo::resolveStyleReferences(paragraph->paragraphStyle(), sheet);
    } catch (const kit::Exception&) {
        return nullptr;
    }
    if (!paragraph)
        return nullptr;
    if (auto* cell = dynamic_cast<TableParagraph*>(paragraph.get()))
        cell->setTable(run.tables[k]);
    shareColors(*paragraph, run.colors[k]);
    return paragraph;
}

int ReplacedParagraphs::putBack(TextDocument* document, WayBack wayBack)
{
    TextFlow& flow = *flow_.get();
    const StyleInfo* sheet = document ? document->styleInfo() : nullptr;
    // Every kept block unpacks before anything changes, so that a damaged
    // one leaves the text as it is. The paragraphs in them are read back
    // only as they go in: reading each twice would cost as much again as
    // the rest of putting them back, and what this process archived reads
    // back unless memory runs out.
    if (!kept_.readable())
        return -1;
    // What is there now is kept in turn as it goes, so that the record can
    // put it back; one the archiver cannot write leaves the record empty,
    // the text put back all the same.
    bool keepsWayBack = wayBack == WayBack::Kept;
    std::vector<Run> inverse(keepsWayBack ? runs_.size() : 0);
    Kept inverseKept;
    // The paragraphs put back are laid out and packed again a few pages at
    // a time, as the Replace All that changed them was.
    std::optional<TextFlow::DeferLayout> defer;
    if (keepsWayBack)
        defer.emplace(flow);
    std::size_t waiting = 0;
    int packFrom = 0;
    // First to last, each run where those before it leave it, a few pages
    // at a time: the paragraphs read back take the places of those they
    // replace, in one splice a batch, so that nothing after them moves
    // while as many come back as go.
    int shift = 0;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const Run& run = runs_[r];
        const int first = run.first + shift;
        const int standing = run.last - run.first + 1;
        const int count = int(run.stored.size());
        std::vector<TextWordSpecial*> now, returning;
        for (int i = first; i < first + standing; ++i)
            for (TextWordSpecial* marker : headersAndFooters(*flow.paragraphAtIndex(i)))
                now.push_back(marker);
        // Paragraphs taken out that hold a header's or footer's marker stay
        // until the marker put back has taken over its frame.
        std::vector<std::unique_ptr<TextParagraph>> held;
        // The n paragraphs from index on, kept for the way back in order,
        // give way to the batch.
        auto replace = [&](int index, int n, std::vector<std::unique_ptr<TextParagraph>> batch) {
            for (int i = index; i < index + n && keepsWayBack; ++i)
                keepsWayBack = keep(*flow.paragraphAtIndex(i), inverse[r], inverseKept);
            for (std::unique_ptr<TextParagraph>& gone : flow.replaceParagraphs(index, n, std::move(batch)))
                if (!headersAndFooters(*gone).empty())
                    held.push_back(std::move(gone));
        };
        int k = 0;
        while (k < count) {
            // A few pages' worth read back, in place of as many (or of the
            // rest of the run, for those beyond it).
            std::vector<std::unique_ptr<TextParagraph>> batch;
            std::size_t words = 0;
            const int from = k;
            for (; k < count && (batch.empty() || words < EditWaitingWords); ++k) {
                std::unique_ptr<TextParagraph> back = readBack(run, std::size_t(k), sheet);
                // Its block unpacked: only memory can fail it now.
                if (!back)
                    throw std::bad_alloc();
                for (TextWordSpecial* marker : headersAndFooters(*back))
                    returning.push_back(marker);
                // The formats stay as they are now: a paragraph put back
                // takes that of the one in its place, as joined paragraphs
                // keep the first one's; those beyond the run keep their own.
                if (gives_ == Gives::Words && k < standing)
                    if (const StyleParagraph* format = flow.paragraphAtIndex(first + k)->paragraphStyle())
                        back->setParagraphStyle(format->copy());
                // Marked before it is in the flow: the splice notes the
                // layout it needs, and no index is looked up for it.
                back->setDirty(true);
                words += std::size_t(back->wordCount());
                batch.push_back(std::move(back));
            }
            std::vector<TextParagraph*> added;
            for (const auto& paragraph : batch)
                added.push_back(paragraph.get());
            replace(first + from, from < standing ? std::min(k, standing) - from : 0, std::move(batch));
            // Measured in the flow, for its document.
            for (TextParagraph* paragraph : added) {
                paragraph->recomputeAllWords();
                if (document)
                    paragraph->resolveInDocument(document);
                // Its digest for the way back, while its words are out.
                if (keepsWayBack)
                    inverse[r].digests.push_back(digest(*paragraph));
            }
            if (!defer || !now.empty() || !returning.empty())
                continue;
            waiting += words;
            if (waiting >= EditWaitingWords) {
                packFrom = layOutAndPackBefore(flow, packFrom, first + k);
                waiting = 0;
            }
        }
        // Those of the run left over.
        if (count < standing)
            replace(first + count, standing - count, {});
        takeOverMarkers(now, returning);
        listMarkers(returning, document);
        held.clear();
        shift += count - standing;
    }
    const int first = runs_.front().first;
    if (!keepsWayBack) {
        runs_.clear();
        kept_ = Kept();
        paragraphCount_ = -1;
        return first;
    }
    // Each run now starts where the runs before it leave it.
    shift = 0;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const Run& run = runs_[r];
        inverse[r].first = run.first + shift;
        inverse[r].last = inverse[r].first + int(run.stored.size()) - 1;
        shift += int(run.stored.size()) - (run.last - run.first + 1);
    }
    runs_ = std::move(inverse);
    kept_ = std::move(inverseKept);
    finish();
    return first;
}
