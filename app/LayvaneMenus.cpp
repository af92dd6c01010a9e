// The program's menus: the menu bar over the kit's menus. Items send their
// actions along the responder chain (the key window's page view, then the
// delegate); an item whose action no one answers is disabled by the kit.
// Key equivalents use Command (the Super key), so the text's Control keys
// keep working.

#include "app/Layvane.h"

#include "appkit/Application.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"

namespace {

// One menu row as fill reads it. Rows are written as brace lists, so a row gives a title and an
// action and may add a key equivalent and a tag; these default to no key and tag 0.
struct Entry {
    // Read through its first character, so it must point at a string and never be null. A
    // separator's action, key and tag are ignored.
    const char* title;   // empty: a separator
    // Passed unchanged to the item. Several rows share one action (in Font, Leading, Line, Color
    // and Insert), and there only the title and tag tell the items apart.
    const char* action;  // empty with a submenu
    const char* key = "";
    // Stored on the item with setTag. Rows that give no tag carry 0, including the fixed Leading
    // sizes and Line widths. Negative values are allowed, as with Tighter's -1 and Hairline's -3.
    int tag = 0;
};

// Appends an item titled title to parent, hangs a new empty menu of the same title on it, and
// returns that menu for filling. The parent keeps ownership, so the pointer lives only as long as
// the parent does.
kit::Menu* addSubmenu(kit::Menu& parent, const std::string& title)
{
    // The item must exist first, because setSubmenu attaches the menu to a given item. Its action
    // is empty because choosing it opens the submenu.
    kit::MenuItem* item = parent.addItemWithTitle(title, "");
    auto submenu = std::make_unique<kit::Menu>(title);
    // Taken before the move below, which leaves submenu empty.
    kit::Menu* raw = submenu.get();
    parent.setSubmenu(std::move(submenu), item);
    return raw;
}

// Appends entries to menu in the given order, after whatever the menu already holds. One menu can
// therefore be filled in several calls, as Format > Text is, around its Leading submenu.
void fill(kit::Menu& menu, std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries) {
        // An empty title, as in {"", ""}, makes a separator.
        if (!*entry.title) {
            menu.addItem(kit::MenuItem::separatorItem());
            // Separators get no tag, so nothing past this point applies to them.
            continue;
        }
        // A key of "" means no key equivalent. Keys are compared as written: "s" (Save) and "S"
        // (Save As) are different equivalents. No key string repeats anywhere on this bar, so a
        // new key must be checked against every submenu.
        kit::MenuItem* item = menu.addItemWithTitle(entry.title, entry.action, entry.key);
        // Every item that is not a separator gets a tag, 0 when the row gives none.
        item->setTag(entry.tag);
    }
}

} // namespace

// Builds the whole bar and hands it to the caller. It holds the Info, Document, Edit, Format,
// Arrange, View and Windows submenus in that order, then Quit as an item of its own. The order of
// the calls below is the order on screen.
std::unique_ptr<kit::Menu> Layvane::makeMainMenu()
{
    // The bar itself. Every submenu below is added to it and owned by it.
    auto main = std::make_unique<kit::Menu>("Scrivly");

    // addSubmenu's pointer is used at once by fill. Preferences takes "," and Help takes "?" as
    // keys.
    fill(*addSubmenu(*main, "Info"), {
                                         {"About Scrivly...", "runInfo:"},
                                         {"Show Info Panel", "showInfoPanel:"},
                                         {"Preferences...", "runPreferences:", ","},
                                         {"Help", "showHelp:", "?"},
                                     });

    // Two separators split the items into three groups: making and opening, saving and closing,
    // then page setup and printing. Only New, Open, Save, Save As, Revert, Close, Page Layout and
    // Print have keys.
    fill(*addSubmenu(*main, "Document"), {
                                             {"New", "new:", "n"},
                                             {"New from Template...", "newFromTemplate:"},
                                             {"Open...", "open:", "o"},
                                             {"Open Template...", "openTemplate:"},
                                             {"", ""},
                                             {"Save", "save:", "s"},
                                             {"Save As...", "saveAs:", "S"},
                                             {"Save As Template...", "saveAsTemplate:"},
                                             {"Save To...", "saveTo:"},
                                             {"Save All", "saveAll:"},
                                             {"Revert to Saved", "revert:", "u"},
                                             {"Close", "close:", "w"},
                                             {"", ""},
                                             {"Page Layout...", "runPageLayout:", "P"},
                                             {"Paper...", "runPaper:"},
                                             {"Print...", "printDocument:", "p"},
                                             {"Mail Merge\u2026", "runMergeData:"},
                                         });

    // Undo and Redo are the only rows in Edit with a tag given (0 and 1). The digit keys go to
    // Copy Ruler 1, Paste Ruler 2, Copy Font 3 and Paste Font 4.
    fill(*addSubmenu(*main, "Edit"), {
                                         {"Undo", "undo:", "z", 0},
                                         {"Redo", "redo:", "Z", 1},
                                         {"", ""},
                                         {"Cut", "cut:", "x"},
                                         {"Copy", "copy:", "c"},
                                         {"Paste", "paste:", "v"},
                                         {"Paste and Link", "pasteAndLink:"},
                                         {"Delete", "delete:"},
                                         {"Select All", "selectAll:", "a"},
                                         {"", ""},
                                         {"Copy Font", "copyFont:", "3"},
                                         {"Paste Font", "pasteFont:", "4"},
                                         {"Copy Ruler", "copyRuler:", "1"},
                                         {"Paste Ruler", "pasteRuler:", "2"},
                                         {"Copy Paragraph Style", "copyParagraphStyle:"},
                                         {"Paste Paragraph Style", "pasteParagraphStyle:"},
                                         {"Copy Dimensions", "copyDimensions:"},
                                         {"Copy Graphics", "copyGraphics:"},
                                         {"", ""},
                                         {"Find...", "runFind:", "f"},
                                         {"Find Next", "findNext:", "g"},
                                         {"Find Previous", "findPrevious:", "d"},
                                         {"Enter Selection", "findEnterSelection:", "e"},
                                         {"Jump to Selection", "jumpToSelection:", "j"},
                                         {"Spelling...", "runSpellCheck:", ":"},
                                         {"Suggestions...", "runSuggest:"},
                                         {"Word Count", "countWords:"},
                                     });

    // Format holds no items of its own, only the Font, Text, Insert, Line and Color submenus,
    // added in that order.
    kit::Menu* format = addSubmenu(*main, "Format");
    // Nested one level deeper. Font is owned by format, which is owned by main.
    kit::Menu* font = addSubmenu(*format, "Font");
    // Bold and Italic share addFontTrait:, the five underline and strike rows share
    // changeFontAttribute:, and Tighter and Looser share changeKerning:. Within each group only
    // the title and the tag differ, so a new row in a group needs its own tag.
    fill(*font, {
                    {"Font Panel...", "runFontPanel:", "t"},
                    {"Bold", "addFontTrait:", "b", 2},
                    {"Italic", "addFontTrait:", "i", 1},
                    {"Bigger", "increasePointSize:", "+"},
                    {"Smaller", "decreasePointSize:", "-"},
                    {"", ""},
                    {"Underline", "changeFontAttribute:", "", 0x10},
                    {"Double Underline", "changeFontAttribute:", "", 0x20},
                    {"Word Underline", "changeFontAttribute:", "", 0x800},
                    {"Strikeout", "changeFontAttribute:", "", 0x100},
                    {"Redline", "changeFontAttribute:", "", 0x80},
                    {"", ""},
                    {"Superscript", "superscript:"},
                    {"Subscript", "subscript:"},
                    {"Baseline", "unscript:"},
                    {"Tighter", "changeKerning:", "", -1},
                    {"Looser", "changeKerning:", "", 1},
                    {"Use Font Metrics", "toggleFontMetrics:"},
                });
    // Kept in a variable because Text is filled twice. The alignment rows come first, then the
    // Leading submenu is appended after Justify, then the case, indent and panel rows follow it.
    kit::Menu* text = addSubmenu(*format, "Text");
    fill(*text, {
                    {"Align Left", "alignLeft:", "{"},
                    {"Center", "alignCenter:", "|"},
                    {"Align Right", "alignRight:", "}"},
                    {"Justify", "alignSelJustify:"},
                });
    // Tags 71 to 75 step or set automatic leading; the others are a fixed
    // leading of their title.
    fill(*addSubmenu(*text, "Leading"), {
                                            {"Looser", "setMenuLeading:", "", 71},
                                            {"Tighter", "setMenuLeading:", "", 72},
                                            {"Auto -2", "setMenuLeading:", "", 73},
                                            {"Auto", "setMenuLeading:", "", 74},
                                            {"Auto +2", "setMenuLeading:", "", 75},
                                            {"", ""},
                                            {"10", "setMenuLeading:"},
                                            {"12", "setMenuLeading:"},
                                            {"14", "setMenuLeading:"},
                                            {"18", "setMenuLeading:"},
                                            {"24", "setMenuLeading:"},
                                        });
    // The separator at the start sets Leading apart from the case rows that follow.
    fill(*text, {
                    {"", ""},
                    {"Uppercase", "convertSelUpperCase:"},
                    {"Lowercase", "convertSelLowerCase:"},
                    {"Capitalize", "convertSelMixedCase:"},
                    {"", ""},
                    {"Indent Left In", "indentLeftIn:"},
                    {"Indent Left Out", "indentLeftOut:"},
                    {"Indent Right In", "indentRightIn:"},
                    {"Indent Right Out", "indentRightOut:"},
                    {"Hanging Indent In", "hangingIndentExpand:"},
                    {"Hanging Indent Out", "hangingIndentReduce:"},
                    {"", ""},
                    {"Paragraph Styles...", "runParaStyles:", "y"},
                    {"Tabs...", "runTabs:"},
                    {"Autonumbering...", "runParaNumbering:"},
                    {"Character Set...", "showCharacterSetPanel:"},
                });
    // The Header rows share insertHeader: and the Footer rows share insertFooter:, differing only
    // by tag. Every other Insert row has tag 0.
    fill(*addSubmenu(*format, "Insert"), {
                                             {"Date", "insertDate:"},
                                             {"Time", "insertTime:"},
                                             {"Page Number", "insertPageNumber:"},
                                             {"Last Page Number", "insertLastPageNumber:"},
                                             {"Page Break", "insertPageBreak:"},
                                             // The tag is where the column shows: 3 every page, 2 odd, 1 even.
                                             {"Header", "insertHeader:", "", 3},
                                             {"Header on Odd Pages", "insertHeader:", "", 2},
                                             {"Header on Even Pages", "insertHeader:", "", 1},
                                             {"Footer", "insertFooter:", "", 3},
                                             {"Footer on Odd Pages", "insertFooter:", "", 2},
                                             {"Footer on Even Pages", "insertFooter:", "", 1},
                                             {"Merge Token...", "insertMergeToken:"},
                                         });
    // Tag -3 is a hairline, -1 and -2 a step thinner or thicker; the
    // others are a width of their title.
    fill(*addSubmenu(*format, "Line"), {
                                           {"Hairline", "changeLineWidth:", "", -3},
                                           {"Thinner", "changeLineWidth:", "", -1},
                                           {"Thicker", "changeLineWidth:", "", -2},
                                           {"", ""},
                                           {"1", "changeLineWidth:"},
                                           {"2", "changeLineWidth:"},
                                           {"4", "changeLineWidth:"},
                                           {"8", "changeLineWidth:"},
                                       });
    // The tag names the colour: 1 black, 2 light and 3 dark grey, 4 cyan,
    // 5 magenta, 6 yellow, any other white.
    fill(*addSubmenu(*format, "Color"), {
                                            {"Black", "changeColor:", "", 1},
                                            {"Dark Gray", "changeColor:", "", 3},
                                            {"Light Gray", "changeColor:", "", 2},
                                            {"White", "changeColor:", "", 0},
                                            {"Cyan", "changeColor:", "", 4},
                                            {"Magenta", "changeColor:", "", 5},
                                            {"Yellow", "changeColor:", "", 6},
                                            {"", ""},
                                            {"Reverse", "reverseColor:"},
                                            {"None", "removeColor:"},
                                        });

    // The uppercase keys F, B, G and L are distinct from Find's "f", Bold's "b" and Find Next's
    // "g", since keys are compared by case.
    fill(*addSubmenu(*main, "Arrange"), {
                                            {"Bring to Front", "bringToFront:", "F"},
                                            {"Send to Back", "sendToBack:", "B"},
                                            {"Bring Forward", "popForward:"},
                                            {"Send Backward", "pushBackward:"},
                                            {"", ""},
                                            {"Group", "group:", "G"},
                                            {"Ungroup", "ungroup:"},
                                            {"Lock", "lock:", "L"},
                                            {"Unlock", "unlock:"},
                                            {"Natural Size", "makeNatural:"},
                                            {"", ""},
                                            {"Place...", "place:"},
                                            {"Move By...", "runMoveBy:"},
                                            {"Columns...", "runColumnsInspector:"},
                                            {"Links...", "runLinksPanel:"},
                                            {"", ""},
                                            {"Flip Horizontally", "flipHorizontal:"},
                                            {"Flip Vertically", "flipVertical:"},
                                        });

    // Only Zoom ("=") and Rulers ("r") have keys in View.
    fill(*addSubmenu(*main, "View"), {
                                         {"Zoom...", "zoom:", "="},
                                         {"Fit Selection", "fitSelection:"},
                                         {"Shrink Wrap", "shrinkWrap:"},
                                         {"", ""},
                                         {"Rulers", "toggleRulers:", "r"},
                                         {"Info Bar", "toggleInfoBar:"},
                                         {"Guides", "showGuides:"},
                                         {"Snap to Guides", "snapToGuides:"},
                                         {"Snap to Rulers", "snapToRulers:"},
                                         {"Text Frames", "showTextRects:"},
                                         {"Graphics", "showGraphics:"},
                                         {"Object Links", "showObjectLinks:"},
                                         {"Text Markers", "toggleTextMarkers:"},
                                         {"", ""},
                                         {"Pages...", "runPages:"},
                                         {"Go to Page...", "runGotoPage:"},
                                         {"Next Page", "gotoNextPage:"},
                                     });

    // Kept in a variable so the application can be told, below, which menu lists the windows.
    kit::Menu* windows = addSubmenu(*main, "Windows");
    // Inspector takes the uppercase "I", distinct from Italic's "i".
    fill(*windows, {
                       {"Inspector...", "inspect:", "I"},
                       {"Close All Panels", "closeAllPanels:"},
                   });
    // Below its own items, the open document windows.
    kit::Application::sharedApplication().setWindowsMenu(windows);

    // Quit sits on the bar itself, after every submenu rather than inside one, with key "q".
    main->addItemWithTitle("Quit", "terminate:", "q");
    // Ownership of the bar, and through it of every submenu, passes to the caller.
    return main;
}
