#pragma once

// The random edit sequence's steps that need the program around the
// document: the document in a window as the main document, with the links
// panel and the tool palette. Pictures are placed from files as the page
// view places a dropped file, the links panel breaks and replaces their
// links, and text frames are drawn with the palette's tool. Kept apart from
// the undo fixture, whose value classes clash with the window kit's.

#include <functional>
#include <memory>
#include <string>

class Layvane;
class LayoutDocument;
class Page;

class UndoRandomPictures {
public:
    // pick(n): a random number from 0 to n - 1; files go into folder.
    UndoRandomPictures(Layvane& delegate, LayoutDocument& document, std::string folder,
                       std::function<int(int)> pick);
    ~UndoRandomPictures();
    UndoRandomPictures(const UndoRandomPictures&) = delete;
    UndoRandomPictures& operator=(const UndoRandomPictures&) = delete;

    // Empty when all is set up, else what is missing.
    const std::string& setUpProblem() const { return problem_; }

    // A picture file (a few of them cut short) placed on the page, linked
    // or held.
    void placePicture(Page* page);
    // Break on one or two rows, confirmed or cancelled, a file maybe gone.
    void breakLinks();
    // Replace with a good picture, one cut short, a text file named as a
    // picture or as text, or the panel cancelled.
    void replaceLink();
    // A text frame drawn on the page with the palette's tool: empty, or what
    // went wrong (no frame, not one "items added" record).
    std::string drawFrame(Page* page);
    // The invariant after every step: the links panel lists the document's
    // links in order and every picture held in the document still has its
    // picture. Empty when it holds.
    std::string problems();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::string problem_;
};
