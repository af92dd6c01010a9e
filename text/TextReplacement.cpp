#include "text/TextReplacement.h"

#include "core/Archiver.h"
#include "core/Compression.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "text/TableParagraph.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>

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

std::size_t TextReplacement::Kept::add(std::string_view bytes)
{
    if (open_.size() >= BlockBytes)
        close();
    entries_.push_back({blocks_.size(), open_.size(), bytes.size()});
    open_.append(bytes);
    return entries_.size() - 1;
}

void TextReplacement::Kept::close()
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

std::string TextReplacement::Kept::at(std::size_t index) const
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

TextReplacement::TextReplacement(TextFlow& flow, Gives gives) : flow_(&flow), gives_(gives) {}

TextReplacement::~TextReplacement() = default;

std::uint64_t TextReplacement::digest(const TextParagraph& paragraph)
{
    // FNV-1a over each word's kind, its letters and a zero.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    };
    for (const auto& word : paragraph.wordList()) {
        add(static_cast<unsigned char>(word->wordType() & 0xFF));
        const auto* text = reinterpret_cast<const unsigned char*>(word->text());
        for (int i = 0; i < word->length(); ++i)
            add(text[i]);
        add(0);
    }
    return hash;
}

void TextReplacement::seal(Run& run, int through) const
{
    const TextFlow* flow = flow_.get();
    if (!flow)
        return;
    for (int i = run.first + int(run.digests.size()); i <= std::min(through, run.last); ++i) {
        const TextParagraph* paragraph = flow->paragraphAtIndex(i);
        run.digests.push_back(paragraph ? digest(*paragraph) : 0);
    }
}

bool TextReplacement::keep(const TextParagraph& paragraph, Run& run, Kept& kept)
{
    std::string stored;
    try {
        stored = kit::Archiver::archivedDataWithRootObject(&paragraph);
    } catch (const kit::Exception&) {
        return false;
    }
    if (stored.empty())
        return false;
    const auto* cell = dynamic_cast<const TableParagraph*>(&paragraph);
    run.stored.push_back(kept.add(stored));
    run.tables.push_back(cell ? cell->table() : nullptr);
    run.colors.push_back(colorsOf(paragraph));
    return true;
}

bool TextReplacement::willChange(int index)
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

void TextReplacement::didChange(int index)
{
    if (!runs_.empty() && index > runs_.back().last)
        runs_.back().last = index;
}

bool TextReplacement::willChangeStretch(int first, int last)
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

void TextReplacement::finish()
{
    TextFlow* flow = flow_.get();
    paragraphCount_ = flow ? flow->paragraphCount() : -1;
    for (Run& run : runs_)
        seal(run, run.last);
    kept_.close();
}

bool TextReplacement::mayBeValid() const
{
    const TextFlow* flow = flow_.get();
    return flow && !runs_.empty() && paragraphCount_ == flow->paragraphCount();
}

bool TextReplacement::isValid() const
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

int TextReplacement::restore(TextDocument* document)
{
    if (!isValid())
        return -1;
    return putBack(document, WayBack::Kept);
}

int TextReplacement::takeBack(TextDocument* document, int index)
{
    const TextFlow* flow = flow_.get();
    if (!flow || runs_.size() != 1 || index < runs_.back().first - 1 || index >= flow->paragraphCount())
        return -1;
    runs_.back().last = index;
    return putBack(document, WayBack::Dropped);
}

int TextReplacement::putBack(TextDocument* document, WayBack wayBack)
{
    TextFlow& flow = *flow_.get();
    const StyleInfo* sheet = document ? document->styleInfo() : nullptr;
    // Every kept paragraph is read back before anything changes: a damaged
    // one leaves the text as it is.
    std::vector<std::vector<std::unique_ptr<TextParagraph>>> restored(runs_.size());
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const Run& run = runs_[r];
        for (std::size_t k = 0; k < run.stored.size(); ++k) {
            std::unique_ptr<TextParagraph> paragraph;
            try {
                std::string stored = kept_.at(run.stored[k]);
                if (stored.empty())
                    return -1;
                kit::Unarchiver unarchiver(std::move(stored));
                paragraph = unarchiver.decodeOwnedObject<TextParagraph>();
                // The styles read with it go with the reader: the paragraph
                // takes the sheet's own before they do.
                if (paragraph && paragraph->paragraphStyle())
                    StyleInfo::resolveStyleReferences(paragraph->paragraphStyle(), sheet);
            } catch (const kit::Exception&) {
                return -1;
            }
            if (!paragraph)
                return -1;
            if (auto* cell = dynamic_cast<TableParagraph*>(paragraph.get()))
                cell->setTable(run.tables[k]);
            shareColors(*paragraph, run.colors[k]);
            restored[r].push_back(std::move(paragraph));
        }
    }
    // What is there now is kept in turn, so that the record can put it back.
    std::vector<Run> inverse(wayBack == WayBack::Kept ? runs_.size() : 0);
    Kept inverseKept;
    for (std::size_t r = 0; r < inverse.size(); ++r)
        for (int i = runs_[r].first; i <= runs_[r].last; ++i)
            if (!keep(*flow.paragraphAtIndex(i), inverse[r], inverseKept))
                return -1;
    // From the last run back, so that the earlier runs keep their places.
    for (std::size_t r = runs_.size(); r-- > 0;) {
        const Run& run = runs_[r];
        const int count = int(restored[r].size());
        std::vector<TextWordSpecial*> now, returning;
        for (int i = run.first; i <= run.last; ++i)
            for (TextWordSpecial* marker : headersAndFooters(*flow.paragraphAtIndex(i)))
                now.push_back(marker);
        for (const auto& paragraph : restored[r])
            for (TextWordSpecial* marker : headersAndFooters(*paragraph))
                returning.push_back(marker);
        takeOverMarkers(now, returning);
        if (gives_ == Gives::Words) {
            // The formats stay as they are now: a paragraph put back takes
            // that of the one in its place, as joined paragraphs keep the
            // first one's; those beyond the run keep their own.
            const int standing = run.last - run.first + 1;
            for (int k = 0; k < count && k < standing; ++k)
                if (const StyleParagraph* format = flow.paragraphAtIndex(run.first + k)->paragraphStyle())
                    restored[r][std::size_t(k)]->setParagraphStyle(format->copy());
        }
        for (int k = 0; k < count; ++k) {
            TextParagraph* back = flow.insertParagraph(std::move(restored[r][std::size_t(k)]), run.first + k);
            back->recomputeAllWords();
            if (document)
                back->resolveInDocument(document);
            back->setDirty(true);
        }
        listMarkers(returning, document);
        for (int i = run.last; i >= run.first; --i)
            (void)flow.removeParagraph(flow.paragraphAtIndex(i + count));
    }
    const int first = runs_.front().first;
    if (wayBack == WayBack::Dropped) {
        runs_.clear();
        kept_ = Kept();
        paragraphCount_ = -1;
        return first;
    }
    // Each run now starts where the runs before it leave it.
    int shift = 0;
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
