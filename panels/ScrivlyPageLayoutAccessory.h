#pragma once

// The word processor's page-layout accessory: beside the framework's fields,
// the four margins and the header and footer distances, shown from the
// fixed guides of the word-processor document in its unit and written back
// to them on OK. Its pages are always tiled in mode 2 and single-sided.
// Top, left and header-top values are distances from the top or left edge;
// bottom, right and footer-bottom values from the bottom or right edge.

#include "panels/PanelLayoutAccessory.h"

#include <string>

class Guide;
class ScrivlyDocument;

class ScrivlyPageLayoutAccessory : public PanelLayoutAccessory {
public:
    ScrivlyPageLayoutAccessory();
    ~ScrivlyPageLayoutAccessory() override;
    std::string className() const override { return "ScrivlyPageLayoutAccessory"; }

    bool setOutlet(const std::string& name, kit::Object* object) override;

    int tileMode() const override { return 2; }
    int sidedMode() const override { return 0; }

    void setupPageLayout(LayoutDocument* document, kit::PageLayout* panel, bool* paperFollowsPage) override;
    void processPageLayout(LayoutDocument* document, bool paperFollowsPage) override;

    // ---- Conversions against the document's paper and unit.
    // The text shown for a margin at the location (points).
    std::string marginDisplayString(float points, bool vertical, bool relative, const ScrivlyDocument& document) const;
    // The guide location (points) for a margin typed in the unit. A
    // location that would fall off the paper lies 72 points in from the
    // far edge.
    float marginCoordValue(float value, bool vertical, bool relative, const ScrivlyDocument& document) const;
    // The text shown for the distance from the guide to the location.
    std::string headerDisplayString(float points, const Guide* relativeTo, const ScrivlyDocument& document) const;
    // The location the typed height (in the unit) puts a guide at: above
    // the guide when isTop, else below.
    float headerCoordValue(float value, const Guide* relativeTo, bool isTop, const ScrivlyDocument& document) const;

    // ---- Outlets, each a value field with its units field beside it.
    kit::TextField* bottomMarginField() const { return bottomMarginField_.get(); }
    kit::TextField* bottomMarginUnitsField() const { return bottomMarginUnitsField_.get(); }
    kit::TextField* footersHeightField() const { return footersHeightField_.get(); }
    kit::TextField* footersUnitsField() const { return footersUnitsField_.get(); }
    kit::TextField* footersMarginField() const { return footersMarginField_.get(); }
    kit::TextField* footersMarginUnitsField() const { return footersMarginUnitsField_.get(); }
    kit::TextField* headersHeightField() const { return headersHeightField_.get(); }
    kit::TextField* headersUnitsField() const { return headersUnitsField_.get(); }
    kit::TextField* headersMarginField() const { return headersMarginField_.get(); }
    kit::TextField* headersMarginUnitsField() const { return headersMarginUnitsField_.get(); }
    kit::TextField* leftMarginField() const { return leftMarginField_.get(); }
    kit::TextField* leftMarginUnitsField() const { return leftMarginUnitsField_.get(); }
    kit::TextField* rightMarginField() const { return rightMarginField_.get(); }
    kit::TextField* rightMarginUnitsField() const { return rightMarginUnitsField_.get(); }
    kit::TextField* topMarginField() const { return topMarginField_.get(); }
    kit::TextField* topMarginUnitsField() const { return topMarginUnitsField_.get(); }
    void setBottomMarginField(kit::TextField* field) { bottomMarginField_ = field; }
    void setBottomMarginUnitsField(kit::TextField* field) { bottomMarginUnitsField_ = field; }
    void setFootersHeightField(kit::TextField* field) { footersHeightField_ = field; }
    void setFootersUnitsField(kit::TextField* field) { footersUnitsField_ = field; }
    void setFootersMarginField(kit::TextField* field) { footersMarginField_ = field; }
    void setFootersMarginUnitsField(kit::TextField* field) { footersMarginUnitsField_ = field; }
    void setHeadersHeightField(kit::TextField* field) { headersHeightField_ = field; }
    void setHeadersUnitsField(kit::TextField* field) { headersUnitsField_ = field; }
    void setHeadersMarginField(kit::TextField* field) { headersMarginField_ = field; }
    void setHeadersMarginUnitsField(kit::TextField* field) { headersMarginUnitsField_ = field; }
    void setLeftMarginField(kit::TextField* field) { leftMarginField_ = field; }
    void setLeftMarginUnitsField(kit::TextField* field) { leftMarginUnitsField_ = field; }
    void setRightMarginField(kit::TextField* field) { rightMarginField_ = field; }
    void setRightMarginUnitsField(kit::TextField* field) { rightMarginUnitsField_ = field; }
    void setTopMarginField(kit::TextField* field) { topMarginField_ = field; }
    void setTopMarginUnitsField(kit::TextField* field) { topMarginUnitsField_ = field; }

private:
    kit::WeakRef<kit::TextField> bottomMarginField_;
    kit::WeakRef<kit::TextField> bottomMarginUnitsField_;
    kit::WeakRef<kit::TextField> footersHeightField_;
    kit::WeakRef<kit::TextField> footersUnitsField_;
    kit::WeakRef<kit::TextField> footersMarginField_;
    kit::WeakRef<kit::TextField> footersMarginUnitsField_;
    kit::WeakRef<kit::TextField> headersHeightField_;
    kit::WeakRef<kit::TextField> headersUnitsField_;
    kit::WeakRef<kit::TextField> headersMarginField_;
    kit::WeakRef<kit::TextField> headersMarginUnitsField_;
    kit::WeakRef<kit::TextField> leftMarginField_;
    kit::WeakRef<kit::TextField> leftMarginUnitsField_;
    kit::WeakRef<kit::TextField> rightMarginField_;
    kit::WeakRef<kit::TextField> rightMarginUnitsField_;
    kit::WeakRef<kit::TextField> topMarginField_;
    kit::WeakRef<kit::TextField> topMarginUnitsField_;
};
