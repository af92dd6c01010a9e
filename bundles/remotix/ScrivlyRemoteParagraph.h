#pragma once

// A remote client's stand-in for one paragraph, and the paragraph
// operations the interface adds to the text engine.

#include "bundles/remotix/RemoteProxy.h"
#include "core/WeakLink.h"

#include <string>

class TextParagraph;
class TextWord;

class ScrivlyRemoteParagraph : public RemoteProxy {
public:
    ScrivlyRemoteParagraph() = default;
    void initOnRealParagraph(TextParagraph* paragraph);
    Kind kind() const override { return Paragraph; }
    const void* realObject() const override;
    std::vector<LayoutDocument*> changedDocuments() const override;
    TextParagraph* para() const { return para_.get(); }

private:
    kit::WeakLink<TextParagraph> para_;
};

// TextParagraph(ExtraAPIAccess) and TextWord(ExtraAPIAccess).
struct TextParagraphExtraAPIAccess {
    static bool isNameStyled(const TextParagraph& paragraph);
    // "FreeForm" for an unnamed style.
    static std::string styleName(const TextParagraph& paragraph);
    // A name the style sheet does not hold changes nothing.
    static void setStyleName(TextParagraph& paragraph, const std::string& name);
    // -1 when the paragraph is on no page.
    static int pageNumber(const TextParagraph& paragraph);
    static std::string pageNumberString(const TextParagraph& paragraph);
};

struct TextWordExtraAPIAccess {
    // Whether every letter of the word carries the character attribute bits.
    static bool wordHasAttribute(const TextWord& word, int attribute);
};
