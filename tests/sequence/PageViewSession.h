#pragma once

// One document window of a fresh application delegate, as the sequence
// drives it: the document, its page view, and the user's mouse and keys
// delivered to the view as the window would deliver them.

#include "app/PanelHost.h"
#include "core/Geometry.h"
#include "core/WeakLink.h"
#include "text/TextPoint.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Event;
class Menu;
class Window;
}
class Item;
class Layvane;
class LayoutDocument;
class Page;
class PageView;
class TextFlow;
class GraphicsInspector;
class TextItem;
class Undo;
class UndoInfo;

namespace viewsequence {

// A text edit, with every place resolved, so that it can be made again
// in another document holding the same text.
struct TextEdit {
    enum Kind : std::uint8_t {
        Keys,
        Header,
        Footer,
        PageBreak,
        ReplaceAll,
        NewStyle,
        ApplyStyle,
        DeleteStyle,
        // The paragraph inspector's change (tag picks which) and the page
        // layout panel's OK (tag picks what was changed): neither keeps an
        // undo record.
        ParagraphFormat,
        PageLayout,
        // The Graphics pane's runaround over items the first document has
        // (which Undo of everything leaves): it keeps no undo record.
        Runaround,
        // Keys typed into a header's (tag 0) or footer's (tag 1) column, or
        // Insert > Page Number there (no keys): `which` counts the markers
        // in the document's list.
        MarkerText
    };
    Kind kind = Keys;
    textPoint from{}, to{};
    std::u16string keys;
    int tag = 0;
    // Runaround: which of the first document's items (Session::firstItems),
    // and its switch, standoffs and flow side. MarkerText: which marker.
    int which = 0;
    bool flag = false;
    float standoffs[4] = {};
    int flowSide = 0;
    // Replace All's text and what replaces it; the name of the paragraph
    // style applied or deleted.
    std::string find, replacement;
    // The record Replace All or a style applied left on the undo stack (nil
    // when it changed nothing), and whether an Undo has taken it back
    // since: the text edits made again leave it out then.
    const Undo* record = nullptr;
    bool reverted = false;
};

// The record of a Replace All or a named style applied in a step of the
// stack (a step of its own, or one the layout's pages joined), or nil.
const Undo* replacementIn(const Undo* step);
// Before the stack undoes (redoes) its next step: a Replace All the step
// takes back (puts back), or a style applied, is marked so in the edits.
void noteReplay(const UndoInfo& stack, bool undo, std::vector<TextEdit>& edits);

class Session {
public:
    Session(bool wordProcessor, const std::string& folder);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool wordProcessor() const { return wordProcessor_; }
    Layvane& delegate() const { return *delegate_; }
    LayoutDocument& document() const { return *document_; }
    PageView& view() const { return *view_; }
    kit::Window& window() const;

    // A row of the program's menus chosen as the menu bar chooses it:
    // validated against the window in front, then its action sent along the
    // responder chain with the row as sender. False when no row has that
    // action (and tag) or the row is disabled.
    static constexpr int AnyTag = INT_MIN;
    bool chooseMenuRow(const std::string& action, int tag = AnyTag);
    // The window in front and taking the keys, as a click on it leaves it.
    void bringToFront();

    // The flow the text edits go to, and a column of it on a page (nil
    // when none shows it).
    TextFlow* mainFlow() const { return mainFlow_.lock().get(); }
    TextItem* mainColumn() const;

    // The page shown, so that the mouse can reach it (and the page after it).
    void show(Page* page);
    // A page point in the window's coordinates.
    kit::Point inWindow(const Page* page, kit::Point point) const;
    kit::Event mouse(int type, kit::Point inWindow, unsigned flags, int clicks = 1) const;
    // A press at the page point, the drags through the path (page points
    // of the page given with each) and the release at its end, handed to
    // the view as the window hands a mouse-down; what the loops left in the
    // queue is dropped.
    struct At {
        const Page* page;
        kit::Point point;
    };
    void press(At down, const std::vector<At>& path, unsigned flags = 0, int clicks = 1);
    void key(std::u16string characters, unsigned flags = 0);

    // Text editing ends as Escape or a click elsewhere ends it.
    void endEditing();
    // Makes the text edit (editing the main flow first); false when no
    // column shows the main flow.
    bool edit(const TextEdit& edit);
    void pageLayout(int choice);
    // Document > Page Layout… with one of the margin fields changed, then
    // OK; false when the panel did not come or take it.
    bool margins(int choice);
    bool paragraphFormat(int choice);

    // Everything laid out that waits for idle time.
    void completeLayout();

    // Page Layout's choices from this one on type into the word processor's
    // margin fields instead: a margin, or a header or footer distance.
    static constexpr int MarginChoice = 1000;

    // The items of the first document, pages' first and then the master
    // items, as long as they live: what Undo of everything leaves.
    const std::vector<kit::WeakLink<Item>>& firstItems() const { return firstItems_; }
    // The pictures Paste and Link made, as long as they live.
    std::vector<kit::WeakLink<Item>>& linkedPictures() { return linkedPictures_; }
    // The inspector's Graphics pane over this window's document.
    GraphicsInspector& graphicsPane();

private:
    bool editMarkerText(const TextEdit& edit);

    bool wordProcessor_;
    std::unique_ptr<Layvane> delegate_;
    LayoutDocument* document_ = nullptr; // the delegate's list owns it
    PageView* view_ = nullptr;
    std::unique_ptr<kit::Menu> menu_;
    std::vector<kit::WeakLink<Item>> firstItems_;
    std::vector<kit::WeakLink<Item>> linkedPictures_;
    std::unique_ptr<PanelHost> paneHost_;
    std::unique_ptr<GraphicsInspector> pane_;
    // Not held: the flow goes when the last column of it does.
    std::weak_ptr<TextFlow> mainFlow_;
};

} // namespace viewsequence
