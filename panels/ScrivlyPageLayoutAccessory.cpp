/*
 * Adds margin, header and footer fields to the page layout panel for a ScrivlyDocument, converting
 * between guide locations in points and numbers in the document's unit. setupPageLayout fills
 * every field and unit label from the document and links the tab order through the panel;
 * processPageLayout reads the fields back, turns each valid length into a guide location, and
 * moves only the guides that change by a whole point. Bottom, right and footer margins are
 * measured from the far edge of the paper, and header and footer heights from their partner guide.
 * When any guide moved, the document repairs its guides, reports a size change and marks itself
 * edited; documents of any other kind are left alone.
 */
#include "panels/ScrivlyPageLayoutAccessory.h"

#include "app/ScrivlyDocument.h"
#include "appkit/PageLayout.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Locale.h"
#include "document/Guide.h"
#include "foundation/Services.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "panels/FieldNumber.h"

#include <cmath>
#include <optional>

namespace {

// Takes the unit from the document's own UnitsInfo when it has one, else from one built from its
// preferences; CheckedUnitsKind is applied either way.
int unitKindOf(const LayoutDocument& document)
{
    if (const UnitsInfo* units = document.unitsInfo())
        return CheckedUnitsKind(units->units());
    return CheckedUnitsKind(UnitsInfo(document.preferences()).units());
}

std::string shown(float points, const LayoutDocument& document)
{
    // Shown with three decimals in the document's unit.
    return kit::formatString("%.3f", CoordToUnits(points, 0.0f, unitKindOf(document), 1.0f));
}

// A length typed into a field: text, "1,5", NaN and negative lengths are
// no length, and leave what the field stands for.
std::optional<float> typedLength(kit::TextField* field)
{
    if (!field)
        return std::nullopt;
    const std::optional<float> value = parseFieldNumber(field->stringValue());
    if (!value || *value < 0.0f)
        return std::nullopt;
    return value;
}

} // namespace

ScrivlyPageLayoutAccessory::ScrivlyPageLayoutAccessory() = default;
ScrivlyPageLayoutAccessory::~ScrivlyPageLayoutAccessory() = default;

bool ScrivlyPageLayoutAccessory::setOutlet(const std::string& name, kit::Object* object)
{
    // A non-TextField object stores null into the matching outlet, and names not in the table go
    // to the base class.
    auto* field = dynamic_cast<kit::TextField*>(object);
    const struct {
        const char* name;
        kit::WeakRef<kit::TextField>* outlet;
    } outlets[] = {
        {"bottomMarginField", &bottomMarginField_},
        {"bottomMarginUnitsField", &bottomMarginUnitsField_},
        {"footersHeightField", &footersHeightField_},
        {"footersUnitsField", &footersUnitsField_},
        {"footersMarginField", &footersMarginField_},
        {"footersMarginUnitsField", &footersMarginUnitsField_},
        {"headersHeightField", &headersHeightField_},
        {"headersUnitsField", &headersUnitsField_},
        {"headersMarginField", &headersMarginField_},
        {"headersMarginUnitsField", &headersMarginUnitsField_},
        {"leftMarginField", &leftMarginField_},
        {"leftMarginUnitsField", &leftMarginUnitsField_},
        {"rightMarginField", &rightMarginField_},
        {"rightMarginUnitsField", &rightMarginUnitsField_},
        {"topMarginField", &topMarginField_},
        {"topMarginUnitsField", &topMarginUnitsField_},
    };
    // The first matching name wins.
    for (const auto& outlet : outlets)
        if (name == outlet.name) {
            *outlet.outlet = field;
            return true;
        }
    return PanelLayoutAccessory::setOutlet(name, object);
}

// ---- Conversions.

std::string ScrivlyPageLayoutAccessory::marginDisplayString(float points, bool vertical, bool relative,
                                                            const ScrivlyDocument& document) const
{
    // A relative margin is shown as its distance from the far edge: with paper 792 high, a bottom
    // guide at 720 shows 72 points, converted to the unit.
    const kit::Size paper = document.pageList().paperRect().size;
    if (relative)
        points = (vertical ? paper.height : paper.width) - points;
    return shown(points, document);
}

float ScrivlyPageLayoutAccessory::marginCoordValue(float value, bool vertical, bool relative,
                                                   const ScrivlyDocument& document) const
{
    // The inverse of the display. A relative value with no room left becomes 72: paper 792 high
    // with a value of 800 points gives 72. An absolute value at or past the edge becomes the
    // length less 72: 900 on paper 612 wide gives 540.
    const float p = UnitsToCoord(0.0f, value, unitKindOf(document), 1.0f);
    const kit::Size paper = document.pageList().paperRect().size;
    const float length = vertical ? paper.height : paper.width;
    if (relative)
        return length - p > 0.0f ? length - p : 72.0f;
    return p < length ? p : length - 72.0f;
}

std::string ScrivlyPageLayoutAccessory::headerDisplayString(float points, const Guide* relativeTo,
                                                            const ScrivlyDocument& document) const
{
    // The distance between the two guides, made positive so their order does not matter; a missing
    // partner measures from 0.
    const float location = relativeTo ? relativeTo->location() : 0.0f;
    return shown(std::fabs(location - points), document);
}

float ScrivlyPageLayoutAccessory::headerCoordValue(float value, const Guide* relativeTo, bool isTop,
                                                   const ScrivlyDocument& document) const
{
    const float height = UnitsToCoord(0.0f, value, unitKindOf(document), 1.0f);
    const float location = relativeTo ? relativeTo->location() : 0.0f;
    // For the top the height is subtracted and otherwise added: a header top at 36 with height 24
    // puts the header bottom at 60.
    return isTop ? location - height : location + height;
}

// ---- The panel's run.

void ScrivlyPageLayoutAccessory::setupPageLayout(LayoutDocument* document, kit::PageLayout* panel,
                                                 bool* paperFollowsPage)
{
    (void)paperFollowsPage;
    // Documents of any other kind leave the fields as they are.
    auto* wordDocument = dynamic_cast<ScrivlyDocument*>(document);
    if (!wordDocument)
        return;
    const ScrivlyDocument& doc = *wordDocument;
    // The unit abbreviation is looked up by unit kind and shown beside every field.
    const std::string unit = UnitsInfo::unitNamesAbbr()[unitKindOf(doc)];
    for (kit::TextField* units : {bottomMarginUnitsField(), footersUnitsField(), footersMarginUnitsField(),
                                  headersUnitsField(), headersMarginUnitsField(), leftMarginUnitsField(),
                                  rightMarginUnitsField(), topMarginUnitsField()})
        if (units)
            units->setStringValue(unit);

    // Tab runs from the panel's own controls into these and back.
    kit::View* content = panel ? panel->contentView() : nullptr;
    if (content) {
        // Tab goes from the panel's orientation control to numberField, and from the footers
        // height field back to the panel's width control.
        if (kit::View* orientation = content->viewWithTag(kit::PageLayout::OrientationTag))
            orientation->setNextKeyView(numberField());
        if (kit::TextField* footers = footersHeightField())
            footers->setNextKeyView(content->viewWithTag(kit::PageLayout::WidthTag));
    }

    auto show = [](kit::TextField* field, const std::string& text) {
        if (field)
            field->setStringValue(text);
    };
    // Bottom, right and footer margins are shown from the far edge; top, left and header margins
    // as they stand.
    show(topMarginField(), marginDisplayString(doc.topMargin(), true, false, doc));
    show(bottomMarginField(), marginDisplayString(doc.bottomMargin(), true, true, doc));
    show(leftMarginField(), marginDisplayString(doc.leftMargin(), false, false, doc));
    show(rightMarginField(), marginDisplayString(doc.rightMargin(), false, true, doc));
    show(headersMarginField(), marginDisplayString(doc.headerTopLocation(), true, false, doc));
    show(footersMarginField(), marginDisplayString(doc.footerBottomLocation(), true, true, doc));
    // Heights are the distance from the header top to the header bottom guide, and from the footer
    // bottom to the footer top guide.
    show(headersHeightField(), headerDisplayString(doc.headerTopLocation(), doc.headerBottomGuide(), doc));
    show(footersHeightField(), headerDisplayString(doc.footerBottomLocation(), doc.footerTopGuide(), doc));
}

void ScrivlyPageLayoutAccessory::processPageLayout(LayoutDocument* document, bool paperFollowsPage)
{
    (void)paperFollowsPage;
    auto* doc = dynamic_cast<ScrivlyDocument*>(document);
    if (!doc)
        return;
    // Set once any guide actually changes; it decides whether the document is updated.
    bool moved = false;
    // A guide moves only by a whole point or more: retyping what was shown,
    // rounded to the unit, leaves it.
    auto moveTo = [&moved](Guide* guide, float location) {
        if (!guide || !std::isfinite(location))
            return;
        // The difference is truncated: a guide at 72 with 72.6 typed stays, since the difference
        // truncates to 0, while 73.2 truncates to -1 and moves it. Non-finite locations are
        // ignored.
        if (std::trunc(guide->location() - location) != 0.0f) {
            guide->setLocation(location);
            moved = true;
        }
    };
    const struct {
        Guide* guide;
        kit::TextField* field;
        bool vertical;
        bool relative;
    } margins[] = {
        {doc->topMarginGuide(), topMarginField(), true, false},
        {doc->bottomMarginGuide(), bottomMarginField(), true, true},
        {doc->leftMarginGuide(), leftMarginField(), false, false},
        {doc->rightMarginGuide(), rightMarginField(), false, true},
        {doc->headerTopGuide(), headersMarginField(), true, false},
        {doc->footerBottomGuide(), footersMarginField(), true, true},
    };
    // Empty, unreadable and negative fields are skipped, and their guides stay.
    for (const auto& margin : margins)
        if (const std::optional<float> value = typedLength(margin.field))
            moveTo(margin.guide, marginCoordValue(*value, margin.vertical, margin.relative, *doc));
    // A height that would take its guide off the paper leaves it.
    const float paperHeight = doc->pageList().paperRect().size.height;
    // The bounds are inclusive: 0 and the paper height itself are allowed.
    auto moveOnPaper = [&](Guide* guide, float location) {
        if (location >= 0.0f && location <= paperHeight)
            moveTo(guide, location);
    };
    // The header bottom is the header top plus the height, and the footer top is the footer bottom
    // minus the height.
    if (const std::optional<float> height = typedLength(headersHeightField()))
        moveOnPaper(doc->headerBottomGuide(), headerCoordValue(*height, doc->headerTopGuide(), false, *doc));
    if (const std::optional<float> height = typedLength(footersHeightField()))
        moveOnPaper(doc->footerTopGuide(), headerCoordValue(*height, doc->footerBottomGuide(), true, *doc));
    // When nothing moved, the document is neither repaired nor marked edited.
    if (!moved)
        return;
    // The document's own repair puts crossing guides right while it fits
    // the master frames to them.
    doc->guideDidDrag(nullptr, false);
    // Sent after the repair, so the size change reflects the corrected guides; marking the
    // document edited comes last.
    doc->notifyDocumentDidChangeSize();
    doc->setEdited(true);
}
