// How a page's blocks become paragraphs: a block element ends the
// paragraph, a list item gets its number or a bullet, a table's row becomes
// one paragraph with its cells parted by tabs, and BR and the lines of
// preformatted text each end a paragraph. A cell's own blocks end
// paragraphs only between their texts: a cell's last block goes on with
// the row, and a table that lays out a whole page still has paragraphs.

#include "bundles/convala/html/HTMLImportMethods.h"

#include "bundles/convala/markup/HTMLMarkupElement.h"
#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynImportRun.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include "core/Encoding.h"
#include "text/TableParagraph.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace {

using Line = HTMLImportState::Line;

// One paragraph break at the caret; in a cell of the document's own
// table, whose paragraph is the cell, a line break.
void breakParagraph(TextFlow& flow)
{
    TextParagraph* paragraph = flow.currentParagraph();
    if (!paragraph)
        return;
    if (dynamic_cast<TableParagraph*>(paragraph))
        rtfimport::addSpecial(*paragraph, TextWordLineBreak, true);
    else
        paragraph->addByte(10);
}

// A block's edge: the paragraph ends once something was written in it.
void blockEdge(HTMLImportState& state)
{
    if (state.line == Line::Text) {
        state.pendingBreaks = std::max(state.pendingBreaks, 1);
        state.line = Line::Empty;
    }
}

// A list item's edge: a number or bullet alone ends its paragraph too.
void itemEdge(HTMLImportState& state)
{
    if (state.line != Line::Empty) {
        state.pendingBreaks = std::max(state.pendingBreaks, 1);
        state.line = Line::Empty;
    }
}

// A whole number of an attribute ("3", " -2"); none for anything else.
// Numbers beyond a list's reach are held to it.
std::optional<int> numberOf(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string_view digits = *text;
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end == digits.data())
        return std::nullopt;
    constexpr long long bound = 999999999;
    if (error == std::errc::result_out_of_range)
        value = digits.front() == '-' ? -bound : bound;
    return static_cast<int>(std::clamp(value, -bound, bound));
}

// The items a list holds before its end tag, those of the lists inside it
// left out: where a list counts down, its first number. Only the list's
// own stretch of the page is looked at.
int itemsAhead(std::string_view page)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    int depth = 0;
    int count = 0;
    std::size_t at = 0;
    while ((at = page.find('<', at)) != std::string_view::npos) {
        ++at;
        if (page.substr(at, 3) == "!--") {
            at = page.find("-->", at + 3);
            if (at == std::string_view::npos)
                break;
            continue;
        }
        const bool end = at < page.size() && page[at] == '/';
        if (end)
            ++at;
        std::string name;
        for (; at < page.size() && name.size() < 5 && std::isalpha(static_cast<unsigned char>(page[at])); ++at)
            name += lower(page[at]);
        if (at < page.size() && std::isalnum(static_cast<unsigned char>(page[at])))
            continue; // a longer name
        if (name == "ol" || name == "ul" || name == "menu" || name == "dir") {
            if (!end)
                ++depth;
            else if (depth-- == 0)
                break;
        } else if (name == "li" && !end && depth == 0 && count < 999999999) {
            ++count;
        }
    }
    return count;
}

char listType(const std::optional<std::string>& type)
{
    if (type && type->size() == 1 && std::string_view("1aAiI").find((*type)[0]) != std::string_view::npos)
        return (*type)[0];
    return '1';
}

// What a page's structure loses is told as other lost data is.
void setLostData(const HTMLMarkupElement& element)
{
    if (auto* run = dynamic_cast<ZynImportRun*>(element.dispatchRun())) {
        run->setLostData(true);
        run->context().setLostDataDuringImport(true);
    }
}

void listTag(HTMLMarkupElement& element, HTMLImportState& state, bool ordered)
{
    blockEdge(state);
    if (element.isOff()) {
        if (state.listsBeyond > 0)
            --state.listsBeyond;
        else if (!state.lists.empty())
            state.lists.pop_back();
        return;
    }
    if (state.lists.size() >= HTMLImportState::MaxNesting) {
        ++state.listsBeyond;
        return;
    }
    HTMLImportState::List list;
    list.ordered = ordered;
    if (ordered) {
        const std::optional<int> start = numberOf(element.attribute("start"));
        if (element.attribute("reversed")) {
            list.step = -1;
            list.next = start ? *start : itemsAhead(element.following());
        } else {
            list.next = start.value_or(1);
        }
        list.type = listType(element.attribute("type"));
    }
    state.lists.push_back(list);
}

void itemTag(TextFlow& flow, HTMLMarkupElement& element, HTMLImportState& state)
{
    itemEdge(state);
    if (element.isOff())
        return;
    // Items of a nested list stand a tab further in, down to the deepest
    // indent a line has room for.
    const std::size_t depth = state.lists.empty() ? 0 : state.lists.size() - 1 + std::size_t(state.listsBeyond);
    if (depth > HTMLImportState::MaxListIndent)
        setLostData(element);
    std::string label(std::min(depth, HTMLImportState::MaxListIndent), '\t');
    HTMLImportState::List* list = state.lists.empty() ? nullptr : &state.lists.back();
    if (list && list->ordered) {
        const int number = numberOf(element.attribute("value")).value_or(list->next);
        label += HTMLImportMethods::itemNumber(number, list->type) + ".";
        constexpr int bound = 999999999;
        list->next = std::clamp(number + list->step, -bound, bound);
    } else {
        label += static_cast<char>(kit::fromUnicode(kit::Encoding::NeXTSTEP, 0x2022).value_or('*'));
    }
    HTMLImportMethods::beginContent(flow, state);
    HTMLImportMethods::addText(flow, label + " ");
    state.line = Line::Label;
}

// The end of a cell: the breaks its own blocks left owing go, and the row
// goes on after what the cell wrote.
void closeCell(HTMLImportState& state)
{
    if (state.tables.empty() || !state.tables.back().inCell)
        return;
    HTMLImportState::Table& table = state.tables.back();
    table.inCell = false;
    if (table.cellHasText) {
        state.pendingBreaks = 0;
        state.line = Line::Text;
    } else {
        state.pendingBreaks = table.breaksBefore;
        state.line = table.lineBefore;
    }
}

void tableTag(HTMLMarkupElement& element, HTMLImportState& state)
{
    if (element.isOff()) {
        if (state.tablesBeyond > 0) {
            --state.tablesBeyond;
        } else if (!state.tables.empty()) {
            closeCell(state);
            state.tables.pop_back();
        }
    } else if (state.tables.size() >= HTMLImportState::MaxNesting) {
        ++state.tablesBeyond;
    } else {
        state.tables.emplace_back();
    }
    blockEdge(state);
}

void rowTag(HTMLImportState& state)
{
    if (state.tables.empty())
        state.tables.emplace_back(); // a row outside any table
    closeCell(state);
    state.tables.back().cells = 0;
    blockEdge(state);
}

void cellTag(TextFlow& flow, HTMLMarkupElement& element, HTMLImportState& state)
{
    if (state.tables.empty())
        state.tables.emplace_back();
    closeCell(state);
    if (element.isOff())
        return;
    HTMLImportState::Table& table = state.tables.back();
    if (table.cells == 0) {
        blockEdge(state); // the row's start, where no TR said so
    } else {
        HTMLImportMethods::beginContent(flow, state);
        if (TextParagraph* paragraph = flow.currentParagraph())
            rtfimport::addSpecial(*paragraph, TextWordTab, true);
    }
    table.cells = table.cells < 1000000 ? table.cells + 1 : table.cells;
    table.inCell = true;
    table.cellHasText = false;
    table.breaksBefore = state.pendingBreaks;
    table.lineBefore = state.line;
    // After the tab, the cell's first block starts no paragraph.
    if (table.cells > 1)
        state.line = Line::Empty;
}

} // namespace

void HTMLImportMethods::beginContent(TextFlow& flow, HTMLImportState& state)
{
    for (; state.pendingBreaks > 0; --state.pendingBreaks)
        breakParagraph(flow);
    // Every cell open around the caret now holds text, a nested table's
    // too.
    for (auto table = state.tables.rbegin(); table != state.tables.rend() && table->inCell; ++table)
        table->cellHasText = true;
    state.afterToken = false;
    state.line = Line::Text;
}

void HTMLImportMethods::lineEnd(HTMLImportState& state)
{
    if (state.pendingBreaks < 1000000000)
        ++state.pendingBreaks;
    state.line = Line::Empty;
}

void HTMLImportMethods::blockTag(TextFlow& flow, HTMLMarkupElement& element, HTMLImportState& state)
{
    const std::string& name = element.text();
    if (name == "BR") {
        lineEnd(state);
    } else if (name == "UL" || name == "OL" || name == "MENU" || name == "DIR") {
        listTag(element, state, name == "OL");
    } else if (name == "LI") {
        itemTag(flow, element, state);
    } else if (name == "TABLE") {
        tableTag(element, state);
    } else if (name == "TR") {
        rowTag(state);
    } else if (name == "TD" || name == "TH") {
        cellTag(flow, element, state);
    } else {
        blockEdge(state);
    }
}

std::string HTMLImportMethods::itemNumber(int number, char type)
{
    const bool upper = type == 'A' || type == 'I';
    if ((type == 'a' || type == 'A') && number > 0) {
        // a to z, then aa, ab, ...
        std::string letters;
        for (int n = number; n > 0; n = (n - 1) / 26)
            letters.insert(letters.begin(), static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26));
        return letters;
    }
    if ((type == 'i' || type == 'I') && number > 0 && number < 4000) {
        static const struct {
            int value;
            const char* lower;
            const char* upper;
        } numerals[] = {{1000, "m", "M"}, {900, "cm", "CM"}, {500, "d", "D"}, {400, "cd", "CD"}, {100, "c", "C"},
                        {90, "xc", "XC"}, {50, "l", "L"},    {40, "xl", "XL"}, {10, "x", "X"},   {9, "ix", "IX"},
                        {5, "v", "V"},    {4, "iv", "IV"},   {1, "i", "I"}};
        std::string roman;
        int n = number;
        for (const auto& numeral : numerals)
            for (; n >= numeral.value; n -= numeral.value)
                roman += upper ? numeral.upper : numeral.lower;
        return roman;
    }
    return std::to_string(number);
}
