#pragma once

// Helpers the parts of ItemClipboard share; not for other callers.

#include "core/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Archiver;
class Object;
class Unarchiver;
}
class Item;
class LayoutDocument;
class StyleGraphic;
class StyleGraphicNamed;
class StyleInfo;
class Strings;

namespace item_clipboard_detail {

// A document on the pasteboard: this process and the document's serial.
struct Identity {
    int process = 0;
    int serial = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const LayoutDocument* document);
void writeIdentity(kit::Archiver& archiver, Identity identity);
Identity readIdentity(kit::Unarchiver& unarchiver);

// The units a style stream opens with: the attribute code, the document it
// was copied from and who wrote it; then the style, its root object, which
// is answered (unclaimed).
struct StyleStreamHead {
    int code = 0;
    Identity from;
    int owner = 0;
};
kit::Object* readStyleStreamHead(kit::Unarchiver& unarchiver, StyleStreamHead& head);

// Coordinates and sizes of pasted data: finite and within any page.
bool sane(float v);
bool saneRect(const kit::Rect& r);
bool saneScale(float s);

// A beep and the alert that the pasted data was damaged.
void damaged(const Strings* strings);

// Every item of the list and, for groups, their members.
void forEachItem(const std::vector<Item*>& items, const std::function<void(Item&)>& visit);

// What an item stream holds once read.
struct ReadSelection {
    Identity identity;
    std::optional<std::string> filename;
    kit::Size pageSize{};
    short firstPageNum = 1;
    short pageNumberFormat = 0;
    std::vector<std::shared_ptr<Item>> items;
    // Objects of the items' stored form that nothing claimed: styles the
    // items refer to. They live as long as the items may use them.
    std::vector<std::unique_ptr<kit::Object>> rest;
};

// Nothing for a damaged stream.
std::optional<ReadSelection> readSelectionFromTypedStream(const std::string& data);

// The sheet's graphic style of that name (nil for none or no sheet).
StyleGraphicNamed* sheetGraphicStyle(StyleInfo* sheet, const std::optional<std::string>& name);
// The pasted root goes into the sheet as a new style: under a fresh copy
// name when the sheet has one of its name.
void installNewGraphicStyle(StyleInfo* sheet, StyleGraphic* pastedRoot);
// 1 same style, 0 new style, -1 cancel; asked once for a paste.
int askAboutGraphicStyles(const Strings* strings);
// A named style whose look differs from the sheet's style of its name.
bool graphicStyleDiffers(StyleInfo* sheet, const StyleGraphic* style);

} // namespace item_clipboard_detail
