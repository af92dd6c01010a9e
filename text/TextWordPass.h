#pragma once

// A pass over the words of a flow's paragraphs (a print, a save to another
// format, a search, a spelling check, Replace All) that leaves a long
// document as small as it found it: what it unpacks of the paragraphs a
// long read keeps packed (PackedWords) goes back to the packed form as it
// goes.
//
// The pass is the iteration: it hands out one paragraph at a time, and the
// words of the paragraph it handed out last are the caller's until it asks
// for another. Asking for another is where the pass packs again what it
// unpacked, once more than a few pages' worth are out; it packs the rest
// when it ends. Only paragraphs still in the flow, laid out, not the
// caret's and not table cells go back.
//
// Passes over one flow nest: one opened inside another packs only what it
// unpacked itself (the outer one may hold words of the paragraph it stands
// at), and what is still out when it ends waits for the outer one.

#include "core/WeakLink.h"

#include <cstddef>

class TextFlow;
class TextParagraph;

class TextWordPass {
public:
    explicit TextWordPass(const TextFlow& flow);
    ~TextWordPass();
    TextWordPass(const TextWordPass&) = delete;
    TextWordPass& operator=(const TextWordPass&) = delete;

    // The paragraph at the index (nil outside the flow, or once the flow is
    // gone); the words of the one handed out before are no longer the
    // caller's.
    TextParagraph* paragraph(int index);
    // For a pass driven by something else than the paragraphs (a print,
    // page by page): the caller holds no word of the flow now.
    void moveOn();
    // What the pass has unpacked goes back now, whatever it stands at: the
    // caller holds no word of the flow.
    void packAgain();

    // Every paragraph of the flow, first to last.
    class Iterator {
    public:
        TextParagraph* operator*() const { return at_; }
        Iterator& operator++()
        {
            at_ = pass_->paragraph(++index_);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        friend class TextWordPass;
        Iterator(TextWordPass* pass, int index, TextParagraph* at) : pass_(pass), index_(index), at_(at) {}
        TextWordPass* pass_;
        int index_;
        TextParagraph* at_;
    };
    Iterator begin() { return Iterator(this, 0, paragraph(0)); }
    Iterator end() { return Iterator(this, -1, nullptr); }

private:
    // Packs again what it unpacked itself, when no pass inside it is open.
    void packOwn();

    kit::WeakLink<const TextFlow> flow_;
    // The paragraph it handed out last.
    int at_ = -1;
    // Where its own share of the flow's list of unpacked paragraphs begins,
    // the words counted before it opened, and how deep it is among the
    // passes open on the flow.
    std::size_t mark_ = 0;
    std::size_t wordsBefore_ = 0;
    int depth_ = 0;
};

// An edit that goes through a long flow paragraph by paragraph under
// TextFlow::DeferLayout (Replace All, its Undo) and is at the paragraph at
// index: what waits before it is laid out, and what is settled from `from`
// on packs again, so that its changed words do not all wait for the layout
// at the end. Answers where the next call packs from. Worth it once about
// EditWaitingWords words of changed paragraphs wait.
int layOutAndPackBefore(TextFlow& flow, int from, int index);
constexpr std::size_t EditWaitingWords = 1 << 14;
