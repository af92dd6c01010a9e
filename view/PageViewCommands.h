#pragma once

// The menu commands of the page view as one table: each row is the action
// a menu item or a key sends, what it does in the view and its document,
// when the item may be chosen and, for a two-state command, the title it
// shows. The view answers the actions through this table, and the view's
// own table (answered to "menuValidation") validates its menu items;
// actions it has no row for are always enabled.

#include "appkit/MenuValidation.h"
#include "core/Object.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class MenuItem;
class Object;
}
class PageView;

struct PageViewCommand {
    std::string action;
    // Carries the command out; empty for a row that only validates (a
    // command another responder carries out).
    std::function<void(PageView& view, kit::Object* sender)> run{};
    // Whether the item may be chosen now (it may retitle the item first);
    // empty: always.
    std::function<bool(PageView& view, kit::MenuItem* item)> enabled{};
    // The string-table key of the title the item shows now; nil leaves the
    // title as it is. Empty for a command of one title.
    std::function<const char*(PageView& view, kit::MenuItem* item)> title{};
    // Once run, the sending menu item takes the title of the new state.
    bool retitlesSender = false;
    // The title is a font attribute's: updateCommand answers whether it
    // changed.
    bool fontAttribute = false;
};

class PageViewCommands : public kit::Object, public kit::MenuValidation {
public:
    explicit PageViewCommands(PageView& view) : view_(view) {}

    std::string className() const override { return "PageViewCommands"; }

    // Every row, one for each action.
    static const std::vector<PageViewCommand>& table();
    // Nil for an action without a row.
    static const PageViewCommand* find(std::string_view action);

    // Runs the row in the view, then retitles the sender where the row
    // says so. Answers nil, as every action of the view does.
    kit::Object* perform(const PageViewCommand& command, kit::Object* sender);
    bool validateMenuItem(kit::MenuItem* item) override;
    // Retitles two-state items from the string table; YES only when the
    // title of a font-attribute item changed.
    bool updateCommand(kit::MenuItem* item);
    // Every row that carries its command out becomes an action of the view.
    void registerActions();

    // Whether the pasteboard holds a type this program pastes; checked
    // again only when its change count moved (PageViewCommandsPasteboard.cpp).
    static bool generalPasteboardHasPasteType();
    static bool killPasteboardHasPasteType();
    static int pasteChecks() { return pasteChecks_; }

private:
    static int pasteChecks_;
    PageView& view_;
};
