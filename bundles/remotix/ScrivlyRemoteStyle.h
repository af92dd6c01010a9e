#pragma once

// A remote client's stand-in for one paragraph style. Changes but addTab:
// run with the style class's forced definitions on, and the switch is back
// as it was however the change ends.

#include "bundles/remotix/RemoteProxy.h"
#include "core/WeakLink.h"

#include <functional>

class StyleParagraph;
class StyleChar;

class ScrivlyRemoteStyle : public RemoteProxy {
public:
    ScrivlyRemoteStyle() = default;
    void initOnRealStyle(StyleParagraph* style);
    Kind kind() const override { return Style; }
    const void* realObject() const override;
    std::vector<LayoutDocument*> changedDocuments() const override;
    StyleParagraph* style() const { return style_.get(); }

    // Runs the change inside the forced-definitions bracket, then marks the
    // paragraphs whose own style is this one for layout.
    void forced(const std::function<void(StyleParagraph&)>& change) const;
    // The paragraphs of the open documents that use the style as their own
    // are laid out again with it.
    void styleDidChange() const;

private:
    kit::WeakLink<StyleParagraph> style_;
};
