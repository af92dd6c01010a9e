#pragma once

// The panels that follow the caret: the paragraph inspector and the
// paragraph styles list. The text engine never reaches them: it tells its
// document, and the panels registry's rows tell the panels that follow it.

#include <memory>
#include <string>
#include <vector>

namespace kit {
class Color;
class Font;
class Object;
using ColorRef = std::shared_ptr<const Color>;
}
class Item;
class StyleParagraph;
class TextParagraph;
class TextWord;

// The paragraph inspector as the registry's row tells it. Its fields
// follow the caret even while it is hidden (the leading menu reads them).
class ParagraphInspectorPanel {
public:
    virtual ~ParagraphInspectorPanel() = default;
    virtual bool paragraphPanelIsVisible() const = 0;
    // Loads every control from the paragraph's style.
    virtual void updateFromParagraph(TextParagraph* paragraph) = 0;
    // The named style and the next style of the style (nil: none).
    virtual void inspectStyle(StyleParagraph* style) = 0;
    // Set while the font panel serves the inspector: its changes then go to
    // the inspector's changeFont instead of the text.
    virtual bool settingParaFont() const = 0;
    virtual void setSettingParaFont(bool flag) = 0;
    virtual void changeFont(kit::Object* sender) = 0;
};

// The paragraph styles list as the registry's row tells it: it selects
// the row of the caret paragraph's style.
class ParagraphStylesPanel {
public:
    virtual ~ParagraphStylesPanel() = default;
    // Shows the main document's selection anew.
    virtual void inspect() = 0;
};
