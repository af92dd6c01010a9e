/*
 * Keeps a document's style sheet as two owned, sorted lists of entries, one for paragraph styles
 * and one for graphic styles, and provides the list operations on them. Entries are found by
 * pointer identity or by name. Every addition goes through insert, which marks the entry as not
 * freeable and re-sorts the list. Adding and renaming refuse a name the list already has, and
 * copying takes a name from getCopyName. Removal detaches the entry from the document, other
 * styles and its superstyle, then hands it back to the caller.
 */
#include "foundation/StyleInfo.h"

#include "core/Alert.h"
#include "foundation/Preferences.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleNames.h"
#include "foundation/StyleParagraphNamed.h"
#include "foundation/StyleSheetDocument.h"

#include <algorithm>
#include <cstdio>

StyleInfo::StyleInfo(const Preferences* preferences)
    : preferences_(preferences)
{
    // Each list starts with one entry: a plain StyleGraphic, and a StyleParagraph made with the
    // preferences.
    graphicStyles_.reserve(1);
    graphicStyles_.push_back(std::make_unique<StyleGraphic>());
    paragraphStyles_.reserve(1);
    paragraphStyles_.push_back(std::make_unique<StyleParagraph>(preferences_));
}

StyleInfo::~StyleInfo() = default;

namespace {
bool contains(const StyleList& list, const StyleSheetEntry* style)
{
    // Matches by identity, not by name: an equal style at another address is not contained.
    return std::any_of(list.begin(), list.end(), [style](const auto& s) { return s.get() == style; });
}
} // namespace

int StyleInfo::styleTypeForStyle(const StyleSheetEntry* style) const
{
    // The paragraph list is checked first, and a style in neither list also answers
    // ParagraphStyleType.
    if (contains(paragraphStyles_, style))
        return ParagraphStyleType;
    if (contains(graphicStyles_, style))
        return GraphicStyleType;
    return ParagraphStyleType;
}

StyleList* StyleInfo::stylesForStyle(const StyleSheetEntry* style)
{
    if (!style)
        return nullptr;
    if (contains(paragraphStyles_, style))
        return &paragraphStyles_;
    if (contains(graphicStyles_, style))
        return &graphicStyles_;
    return nullptr;
}

StyleList* StyleInfo::stylesForType(int type)
{
    switch (type) {
    case ParagraphStyleType:
        return &paragraphStyles_;
    case GraphicStyleType:
        return &graphicStyles_;
    // CharacterStyleType has no list here, so it answers null like any unknown type.
    default:
        return nullptr;
    }
}

std::string StyleInfo::styleIconForType(int type)
{
    switch (type) {
    case ParagraphStyleType:
        return "StylePara";
    case CharacterStyleType:
        return "StyleChar";
    case GraphicStyleType:
        return "StyleLineFill";
    default:
        return std::string();
    }
}

int StyleInfo::styleAttributeForType(int type)
{
    switch (type) {
    case ParagraphStyleType:
        return 41;
    case GraphicStyleType:
        return 60;
    // Any other type, CharacterStyleType among them, answers -1.
    default:
        return -1;
    }
}

std::string StyleInfo::stylePasteboardForType(int type)
{
    switch (type) {
    case ParagraphStyleType:
        return "Paragraph Pasteboard Type";
    case GraphicStyleType:
        return "Graphics Pasteboard Type";
    default:
        return std::string();
    }
}

std::string StyleInfo::styleIconForStyle(const StyleSheetEntry* style) const
{
    return styleIconForType(styleTypeForStyle(style));
}

std::size_t StyleInfo::indexOfObject(const StyleSheetEntry* style, const StyleList* list)
{
    // Without a given list, the style's own list is used; a style in neither list gives NotFound.
    if (!list)
        list = stylesForStyle(style);
    if (!list)
        return NotFound;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == style)
            return i;
    return NotFound;
}

StyleSheetEntry* StyleInfo::styleWithName(const std::optional<std::string>& name, const StyleList* list) const
{
    return findStyleWithName(list, name);
}

StyleSheetEntry* StyleInfo::insert(std::unique_ptr<StyleSheetEntry> style, StyleList* list)
{
    // Entries held in a list are not freeable; removeStyle sets this back only for graphic styles.
    style->setCanFree(false);
    StyleSheetEntry* raw = style.get();
    list->push_back(std::move(style));
    // The returned pointer stays good after sorting, because the sort moves the owning pointers
    // and not the styles.
    sortStyles(list);
    return raw;
}

std::unique_ptr<StyleSheetEntry> StyleInfo::addStyle(std::unique_ptr<StyleSheetEntry> style, StyleList* list)
{
    // Ownership comes back whenever the style is not taken (null list, or a named style whose name
    // the list already has); nullptr means it was added.
    if (!style || !list)
        return style;
    if (style->isNamedStyle() && findStyleWithName(list, style->styleName()))
        return style;
    insert(std::move(style), list);
    return nullptr;
}

StyleSheetEntry* StyleInfo::addNewStyleInStyles(StyleList* list)
{
    const std::string newStyle = StyleSheetEntry::stringForKey("New Style");
    // A new paragraph style copies the current paragraph's based-on style and gets a name made
    // unique from that style's name.
    if (isParagraphList(list)) {
        auto style = std::make_unique<StyleParagraphNamed>(preferences_);
        StyleParagraph* current = document_ ? document_->currentParagraphStyle() : nullptr;
        StyleParagraphNamed* based = current ? current->basedOnStyle() : nullptr;
        std::optional<std::string> name;
        if (based) {
            style->takeStyleValuesFrom(based);
            name = getUniqueName(list, based->styleName());
        } else {
            name = getUniqueName(list, newStyle);
        }
        // Never a named style without a name.
        if (!name)
            return nullptr;
        style->setStyleName(name);
        StyleParagraphNamed* raw = style.get();
        insert(std::move(style), list);
        // The new style is already in the list here, and the current paragraph is then based on
        // it.
        if (based && document_)
            document_->setCurrentParagraphBasedOnStyle(raw);
        return raw;
    }
    if (isGraphicList(list)) {
        const std::optional<std::string> name = getUniqueName(list, newStyle);
        if (!name)
            return nullptr;
        auto style = std::make_unique<StyleGraphicNamed>();
        // The selection's graphic style is copied when there is one; otherwise the preferences
        // decide the fill and the line.
        std::unique_ptr<StyleGraphic> selected = document_ ? document_->graphicStyleOfSelection() : nullptr;
        if (selected) {
            style->takeStyleValuesFrom(selected.get());
        } else {
            const Preferences* prefs = preferences_;
            if (prefs && prefs->hasFill())
                style->setFillColor(kit::Color::whiteColor());
            else
                style->setFill(nullptr);
            // Without preferences the style gets no fill and a line of width 1.
            if (!prefs || prefs->hasLine()) {
                style->setLineWidth(prefs ? prefs->lineWidth() : 1.0f);
                // The same colour call that StyleChar uses for its default text colour.
                style->setLineColor(kit::Color::colorWithDeviceCyan(0.0f, 0.0f, 0.0f, 1.0f, 1.0f));
            } else {
                style->setLine(nullptr);
            }
        }
        style->setStyleName(name);
        return insert(std::move(style), list);
    }
    return nullptr;
}

StyleSheetEntry* StyleInfo::copyStyle(StyleSheetEntry* style, StyleList* list)
{
    if (!style)
        return nullptr;
    if (!list)
        list = stylesForStyle(style);
    if (!list)
        return nullptr;
    std::unique_ptr<StyleSheetEntry> copy;
    std::optional<std::string> name;
    // Named styles are duplicated with copyNamed under a name from getCopyName. Any other entry
    // becomes a new named style, with a unique name based on "New Style", that takes its values.
    if (auto* p = dynamic_cast<StyleParagraphNamed*>(style)) {
        name = getCopyName(list, p->styleName());
        auto c = p->copyNamed();
        c->setStyleName(name);
        copy = std::move(c);
    } else if (auto* g = dynamic_cast<StyleGraphicNamed*>(style)) {
        name = getCopyName(list, g->styleName());
        auto c = g->copyNamed();
        c->setStyleName(name);
        copy = std::move(c);
    } else {
        name = getUniqueName(list, StyleSheetEntry::stringForKey("New Style"));
        // The kind of named style made for another entry follows the list it goes into, not the
        // entry's own class.
        if (isGraphicList(list)) {
            auto c = std::make_unique<StyleGraphicNamed>();
            c->takeStyleValuesFrom(dynamic_cast<const StyleGraphic*>(style));
            c->setStyleName(name);
            copy = std::move(c);
        } else {
            auto c = std::make_unique<StyleParagraphNamed>(preferences_);
            c->takeStyleValuesFrom(dynamic_cast<const StyleParagraph*>(style));
            c->setStyleName(name);
            copy = std::move(c);
        }
    }
    // Never a named style without a name.
    if (!name)
        return nullptr;
    return insert(std::move(copy), list);
}

StyleInfo::RenameResult StyleInfo::renameStyle(StyleSheetEntry* style, const std::optional<std::string>& newName,
                                               StyleList* list)
{
    if (!newName || !style || !style->isNamedStyle())
        return RenameResult::Unchanged;
    const std::optional<std::string> current = style->styleName();
    // Renaming to the same name, or to the "No Style" text, changes nothing.
    if (!current || *current == *newName || *newName == StyleSheetEntry::stringForKey("No Style"))
        return RenameResult::Unchanged;
    if (!list)
        list = stylesForStyle(style);
    // A name already used in the list is refused after an alert showing it; a style held by no
    // list skips this check.
    if (list && findStyleWithName(list, newName)) {
        kit::runAlertPanel(StyleSheetEntry::stringForKey("RenameStyle"),
                           StyleSheetEntry::stringForKey("StyleNameDupe"), "", "", "", {*newName});
        return RenameResult::Refused;
    }
    // Every substyle gets the one name that getSubName derives from the new name.
    const std::optional<std::string> subName = getSubName(newName);
    if (auto* p = dynamic_cast<StyleParagraphNamed*>(style)) {
        p->setStyleName(newName);
        if (p->substyles())
            for (StyleParagraphNamed* child : *p->substyles())
                child->setStyleName(subName);
    } else if (auto* g = dynamic_cast<StyleGraphicNamed*>(style)) {
        g->setStyleName(newName);
        if (g->substyles())
            for (StyleGraphicNamed* child : *g->substyles())
                child->setStyleName(subName);
    }
    // The new name may change the style's place, so the list is re-sorted; sortStyles ignores a
    // null list.
    sortStyles(list);
    return RenameResult::Renamed;
}

std::unique_ptr<StyleSheetEntry> StyleInfo::removeStyle(StyleSheetEntry* style, StyleList* list)
{
    if (!style || !style->isNamedStyle())
        return nullptr;
    if (!list)
        list = stylesForStyle(style);
    if (!list)
        return nullptr;
    auto it = std::find_if(list->begin(), list->end(), [style](const auto& s) { return s.get() == style; });
    if (it == list->end())
        return nullptr;
    // Ownership moves out before the erase, so the entry outlives its slot and goes back to the
    // caller.
    std::unique_ptr<StyleSheetEntry> removed = std::move(*it);
    list->erase(it);
    if (auto* p = dynamic_cast<StyleParagraphNamed*>(removed.get())) {
        // The document and every other paragraph style in the list drop their references before
        // the style is detached and its name is cleared.
        if (document_)
            document_->removeStyleReference(p);
        for (auto& entry : *list)
            if (auto* other = dynamic_cast<StyleParagraph*>(entry.get()))
                other->removeStyleReference(p);
        p->releaseBasedStyles();
        p->removeFromSuperstyle();
        p->setStyleName(std::nullopt);
    } else if (auto* g = dynamic_cast<StyleGraphicNamed*>(removed.get())) {
        // A graphic style is removed from the document, let go by its users and based styles, and
        // made freeable again.
        if (document_)
            document_->removeGraphicStyle(g);
        // Items the document does not reach (held by undo records or
        // pasteboards) let go of it too.
        g->releaseUsers();
        g->releaseBasedStyles();
        g->removeFromSuperstyle();
        g->setCanFree(true);
    }
    return removed;
}

void StyleInfo::sortStyles(StyleList* list)
{
    // Lists of two or fewer entries keep the order they have.
    if (!list || list->size() <= 2)
        return;
    // The sort is stable, so entries that compare equal keep their relative order.
    std::stable_sort(list->begin(), list->end(),
                     [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
}

void StyleInfo::audit(int indent) const
{
    (void)indent;
    std::printf("Paragraph styles:\n");
    for (const auto& s : paragraphStyles_)
        std::printf("\t%p %s\n", static_cast<const void*>(s.get()), s->styleName().value_or("(null)").c_str());
    std::printf("\nGraphic styles:\n");
    for (const auto& s : graphicStyles_)
        std::printf("\t%p %s\n", static_cast<const void*>(s.get()), s->styleName().value_or("(null)").c_str());
    std::printf("\n");
    std::fflush(stdout);
}

std::unique_ptr<StyleParagraph> StyleInfo::adaptPastedStyle(const StyleParagraph* style, const StyleInfo* sheet)
{
    if (!style)
        return nullptr;
    // Works on a copy, so the pasted style itself is left untouched.
    std::unique_ptr<StyleParagraph> adapted = style->copy();
    // Finds this sheet's paragraph style with the same name; null without a source style, a sheet
    // or a match.
    auto here = [sheet](const StyleParagraph* named) -> StyleParagraphNamed* {
        if (!named || !sheet)
            return nullptr;
        return dynamic_cast<StyleParagraphNamed*>(
            sheet->styleWithName(named->styleName(), sheet->paragraphStyles()));
    };
    // Styles of the pasted data go with it: only the sheet's named styles of
    // the same names may stay referenced.
    adapted->setBasedOnStyle(here(style->basedOnStyle()));
    adapted->setNextParagraphStyle(here(style->nextParagraphStyle()));
    return adapted;
}

void StyleInfo::resolveStyleReferences(StyleParagraph* style, const StyleInfo* sheet)
{
    if (!style)
        return;
    auto here = [sheet](const StyleParagraph* named) -> StyleParagraph* {
        if (!named || !sheet)
            return nullptr;
        return dynamic_cast<StyleParagraph*>(sheet->styleWithName(named->styleName(), sheet->paragraphStyles()));
    };
    // Uses the same matching as adaptPastedStyle, but replaces both links of the given style in
    // place through setStyleReferences. A based-on match that is not a StyleParagraphNamed becomes
    // null.
    style->setStyleReferences(dynamic_cast<StyleParagraphNamed*>(here(style->basedOnStyle())),
                              here(style->nextParagraphStyle()));
}
