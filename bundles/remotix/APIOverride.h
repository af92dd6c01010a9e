#pragma once

// What the bundle adds to the program's classes while it is loaded:
// header and footer insertion for even, odd and all pages on the page view
// and the text frame, and the window frame constraint for every window.

#include "core/Geometry.h"

class PageView;
class TextFlow;
class TextItem;

// PageView(APIOverride): the matching text frame operation on the
// document's active text frame, then the view redrawn unless an import is
// dispatching. Nil without an active frame.
struct PageViewAPIOverride {
    static TextItem* insertHeaderFooter(PageView& view, int type, int masterFlags);
    static TextItem* insertOddFooter(PageView& view) { return insertHeaderFooter(view, 103, 2); }
    static TextItem* insertNormalFooter(PageView& view) { return insertHeaderFooter(view, 103, 3); }
    static TextItem* insertEvenFooter(PageView& view) { return insertHeaderFooter(view, 103, 1); }
    static TextItem* insertOddHeader(PageView& view) { return insertHeaderFooter(view, 102, 2); }
    static TextItem* insertNormalHeader(PageView& view) { return insertHeaderFooter(view, 102, 3); }
    static TextItem* insertEvenHeader(PageView& view) { return insertHeaderFooter(view, 102, 1); }
};

// TextItem(APIOverride): a header (102) or footer (103) marker at the
// frame's insertion point; the new frame shows on the pages the master
// flags name (1 even, 2 odd, 3 all). Answers the new frame, nil when
// nothing was inserted.
struct TextItemAPIOverride {
    static TextItem* _insertFooterHeader(TextItem& item, int type, int masterFlags, PageView* view);
    static TextItem* insertOddFooter(TextItem& item, PageView* view) { return _insertFooterHeader(item, 103, 2, view); }
    static TextItem* insertNormalFooter(TextItem& item, PageView* view) { return _insertFooterHeader(item, 103, 3, view); }
    static TextItem* insertEvenFooter(TextItem& item, PageView* view) { return _insertFooterHeader(item, 103, 1, view); }
    static TextItem* insertOddHeader(TextItem& item, PageView* view) { return _insertFooterHeader(item, 102, 2, view); }
    static TextItem* insertNormalHeader(TextItem& item, PageView* view) { return _insertFooterHeader(item, 102, 3, view); }
    static TextItem* insertEvenHeader(TextItem& item, PageView* view) { return _insertFooterHeader(item, 102, 1, view); }
};

// TextFlow(APIOverride): the program's own setter.
struct TextFlowAPIOverride {
    static void setFontAttribute(TextFlow& flow, int attribute, bool onOrOff, TextItem* item);
};

// NSWindow(APIOverride): a window whose top-left corner is off the screen
// comes to x 100 with its top at the screen's top (unless a client is
// opening a file); a window larger than the screen is cut to it.
struct NSWindowAPIOverride {
    static kit::Rect constrainFrameRect(const kit::Rect& frame, const kit::Rect& screen);
    static void install();
};
