#pragma once

// The paragraphs an edit of one flow replaces, kept run by run as they were
// before: the record of an edit the text's own editing keeps no record of
// (Replace All, a named style applied), and the way back of a paste that
// fails on the way. Putting a run back gives the text byte for byte. Putting a run back keeps
// what it replaces in its place, so the same record then makes the edit
// again. The record holds only while those paragraphs are as the last edit
// or restore left them and the flow has as many paragraphs as then.
//
// An edit of the words alone (Replace All) gives back only the words: the
// paragraphs put back take the formats of those they replace, so that a
// format changed since (which keeps no record) stays.

#include "core/Color.h"
#include "core/WeakLink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class StyleInfo;
class TableDefinition;
class TextDocument;
class TextFlow;
class TextParagraph;

class ReplacedParagraphs {
public:
    // What putting a run back gives back: the words, or the paragraphs
    // whole (their formats too).
    enum class Gives { Words, Paragraphs };
    ReplacedParagraphs(TextFlow& flow, Gives gives);
    ~ReplacedParagraphs();
    ReplacedParagraphs(const ReplacedParagraphs&) = delete;
    ReplacedParagraphs& operator=(const ReplacedParagraphs&) = delete;

    // Before the paragraph at index changes; the paragraphs are changed in
    // order, first to last. False when it could not be kept.
    bool willChange(int index);
    // After a change: the run now reaches the paragraph at index (a
    // replacement with line feeds makes one paragraph several).
    void didChange(int index);
    // Before the paragraphs first..last change as one stretch that may
    // then end anywhere after first (a paste over a selection that spans
    // them). False when they could not be kept.
    bool willChangeStretch(int first, int last);
    // After the last change: what the runs now hold.
    void finish();

    // Nil once the flow is gone.
    TextFlow* flow() const { return flow_.get(); }
    bool isEmpty() const { return runs_.empty(); }
    // The runs are still as the edit (or the last restore) left them.
    bool isValid() const;
    // The quick test of the menus: the flow has as many paragraphs as the
    // edit left (isValid decides).
    bool mayBeValid() const;
    // Puts the kept paragraphs back in place, a few pages at a time, and
    // keeps those they replace instead; answers the index of the first one
    // (-1 when the record no longer holds or a block of the kept paragraphs
    // is damaged, and nothing changed). Where one it replaces cannot be kept, the record is left
    // empty, the text put back all the same. The
    // paragraphs put back refer to the named styles of the document's sheet
    // of the names they were kept with, none where the sheet has none.
    int restore(TextDocument* document);
    // The same once isValid has just answered true, with nothing changed
    // since: the check, a pass over every changed paragraph, is not made
    // twice.
    int restoreChecked(TextDocument* document);
    // After a change of a stretch kept by willChangeStretch that failed on
    // the way, the stretch now ending at the paragraph at index (first - 1
    // when none of it is left): puts the kept paragraphs back in place of
    // it, as restore does, and empties the record. What it takes out is
    // neither kept nor read (its packed words stay packed): memory running out is what such a
    // failure most often is, and the text it left may be most of what the
    // memory holds. -1, with nothing changed, for an end before first - 1
    // or a damaged block of the kept paragraphs.
    int takeBack(TextDocument* document, int index);

private:
    struct Run {
        int first = 0;
        int last = 0;
        // The paragraphs as they were, archived (their numbers among those
        // kept), and the tables of cells.
        std::vector<std::size_t> stored;
        // Each kept in its short form (TextParagraph::appendPlainForm).
        std::vector<bool> plain;
        std::vector<TableDefinition*> tables;
        // The colours of their character styles, in the order eachColor
        // meets them: a colour is one object shared across the document,
        // which a paragraph read back on its own would not share.
        std::vector<std::vector<kit::ColorRef>> colors;
        // A digest of what the paragraphs there now (first..last) hold,
        // each taken once the edit has left it. Not the paragraphs themselves:
        // an undo of a later record puts copies of them back.
        std::vector<std::uint64_t> digests;
    };
    // The archived paragraphs, packed together a block at a time: the
    // record of Replace All over a long document keeps most of its text,
    // and the stored form of words packs several times over.
    class Kept {
    public:
        // Answers the number of the bytes among those kept.
        std::size_t add(std::string_view bytes);
        // The bytes kept under that number; empty for a damaged block.
        std::string at(std::size_t index) const;
        // Packs the block that waits.
        void close();
        // Every block unpacks and holds what its entries name.
        bool readable() const;

    private:
        struct Entry {
            std::size_t block, offset, length;
        };
        struct Block {
            std::string bytes;
            std::size_t size = 0; // unpacked
            bool packed = false;
        };
        std::vector<Entry> entries_;
        std::vector<Block> blocks_;
        // The block being filled, and the last one read back unpacked.
        std::string open_;
        mutable std::size_t readBlock_ = SIZE_MAX;
        mutable std::string read_;
    };
    // Restore's work once the runs are known to hold: with the way back
    // kept, or without it (the record then empty).
    enum class WayBack { Kept, Dropped };
    int putBack(TextDocument* document, WayBack wayBack);
    // The kept paragraph k of the run, read back; nil when it cannot be.
    std::unique_ptr<TextParagraph> readBack(const Run& run, std::size_t k, const StyleInfo* sheet) const;
    static bool keep(const TextParagraph& paragraph, Run& run, Kept& kept);
    // A digest of the paragraph's words and their kinds.
    static std::uint64_t digest(const TextParagraph& paragraph);
    // Takes the digests of the run's paragraphs through the one at index
    // that it does not hold yet: the edit has left them.
    void seal(Run& run, int through) const;

    kit::WeakLink<TextFlow> flow_;
    Gives gives_;
    std::vector<Run> runs_;
    Kept kept_;
    int paragraphCount_ = -1;
};
