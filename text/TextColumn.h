#pragma once

// What a flow asks of a column it runs through. The columns are page items
// of the layer above; the text engine knows them only by these questions,
// so that it builds and links without that layer. The state the layout
// writes into a column (where its text starts and ends, how far punctuation
// hangs past its edges, whether it is display text) is kept here, beside
// the questions.

#include "core/Geometry.h"
#include "core/Object.h"
#include "core/WeakLink.h"
#include "text/TextPoint.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

class DocumentView;
class Item;
class Page;
class TextDocument;
class TextFlow;

class TextColumn {
public:
    // The text type of display (headline) text, whose type follows the frame.
    static constexpr int DisplayText = 2;
    // The continuation marker of a selected column: the text goes on in a
    // next column, is left over, or ends.
    enum class ContinueMarker { Next, Plus, None };

    // The object the column is. A cast across the classes is dear, and a
    // save asks it four times of every paragraph: a column's class answers.
    virtual kit::Object* asObject() { return dynamic_cast<kit::Object*>(this); }
    const kit::Object* asObject() const { return const_cast<TextColumn*>(this)->asObject(); }

    // ---- The chain: the layout walks it column by column.
    virtual TextColumn* nextColumn() const = 0;
    virtual TextColumn* prevColumn() const = 0;
    // Whose text the column shows: a word's hold on its frame depends on it.
    virtual TextFlow* flow() const = 0;

    // ---- Where the column stands: styles, page numbers and notices go to
    // the document, the caret scrolls to the page.
    virtual TextDocument* textDocument() const = 0;
    virtual Page* page() const = 0;
    // Only "MainText" counts as the document's body (selection statistics).
    virtual const std::optional<std::string>& name() const = 0;
    // Pages a column shows on (0: its own only): edits repaint all of them.
    virtual int masterFlags() const = 0;
    // Commands leave the text alone while the column is not being edited.
    virtual bool isEditing() const = 0;

    // ---- Geometry: lines are set in the frame, hit points and the caret
    // pass through the column's place and transform on the canvas.
    virtual const kit::Rect& frame() const = 0;
    // A header's or footer's marker frames the column to the document's frame.
    virtual void setFrame(const kit::Rect& frame, bool recompute) = 0;
    virtual bool isTransformed() const = 0;
    virtual void getMatrix(float* matrix) const = 0;
    virtual void convertToView(kit::Point* point) const = 0;
    // What a repaint of the column covers, without and with its knobs.
    virtual void getUpdateBounds(kit::Rect* rect, const DocumentView* view) const = 0;
    virtual void getUpdateBounds(kit::Rect* rect, const DocumentView* view, bool knobs) const = 0;
    // A column the layout changed is marked for the page's next redraw.
    virtual void setDirty(bool flag) = 0;

    // ---- Runaround: the items above the column that push its lines in,
    // and how far one of them pushes a line with the corners given.
    virtual std::vector<Item*> runaroundItems() const = 0;
    virtual void runaroundDeltas(const Item* item, kit::Point p1, kit::Point p2, kit::Point p3, kit::Point p4,
                                 float* left, float* right) const = 0;

    // ---- What the layout has the column do.
    // The hung margins as shown: the printer's, or the greater one where the
    // document prefers screen metrics.
    virtual float hangLeft() const = 0;
    virtual float hangRight() const = 0;
    // A headline fits its frame to its text...
    virtual void sizeHeadlineTo(float width, float height) = 0;
    // ...and then has its page's text flow around its new size.
    virtual void flowAroundResizedHeadline() = 0;
    // An automatic-flow copy adds a page when its text runs past it.
    virtual bool addPageIfNeeded() = 0;
    virtual ContinueMarker continueMarker() const = 0;
    // Has the document redraw the flow from where this column shows it.
    virtual void redrawQuickInView(DocumentView* view) = 0;

    // ---- The layout's record in the column; a negative paragraph marks a
    // column that received no text.
    const textPoint& startPoint() const { return startPoint_; }
    const textPoint& endPoint() const { return endPoint_; }
    void setStartPointVals(int paragraph, int word, int letter) { startPoint_ = {paragraph, word, letter}; }
    void setEndPointVals(int paragraph, int word, int letter) { endPoint_ = {paragraph, word, letter}; }
    int startParagraph() const { return startPoint_.paragraph; }
    int startWordOffset() const { return startPoint_.word; }
    int startLetter() const { return startPoint_.letter; }
    int endParagraph() const { return endPoint_.paragraph; }
    int endWordOffset() const { return endPoint_.word; }
    int endLetter() const { return endPoint_.letter; }

    int textType() const { return textType_; }
    void setTextType(int type) { textType_ = type; }
    bool isDisplay() const { return textType_ == DisplayText; }
    bool needsRedrawing() const { return needsRedrawing_; }
    void setNeedsRedrawing(bool flag) { needsRedrawing_ = flag; }
    bool isDisconnected() const { return disconnected_; }
    // A page copy's master column, or the header, footer or footnote marker
    // word that frames the column (not owned); nil once it is gone.
    kit::Object* myMaster() const { return myMaster_.get(); }
    void setMyMaster(kit::Object* master) { myMaster_ = master; }

    // Hung punctuation past the edges: the setters only ever raise a margin.
    float screenHangLeft() const { return screenHangLeft_; }
    float screenHangRight() const { return screenHangRight_; }
    void setNewHangLeft(float value) { hangLeft_ = std::max(hangLeft_, value); }
    void setNewHangRight(float value) { hangRight_ = std::max(hangRight_, value); }
    void setNewScreenHangLeft(float value) { screenHangLeft_ = std::max(screenHangLeft_, value); }
    void setNewScreenHangRight(float value) { screenHangRight_ = std::max(screenHangRight_, value); }

protected:
    TextColumn() = default;
    TextColumn(const TextColumn&) = delete;
    TextColumn& operator=(const TextColumn&) = delete;
    virtual ~TextColumn() = default;

    textPoint startPoint_{};
    textPoint endPoint_{};
    int textType_ = 0;
    float hangLeft_ = 0, hangRight_ = 0;
    float screenHangLeft_ = 0, screenHangRight_ = 0;
    bool needsRedrawing_ = false;
    bool disconnected_ = false;
    kit::WeakLink<kit::Object> myMaster_;
};

// The column as the object it is: stored with the flow, named in notices.
inline kit::Object* columnObject(TextColumn* column) { return column ? column->asObject() : nullptr; }
inline const kit::Object* columnObject(const TextColumn* column) { return column ? column->asObject() : nullptr; }
