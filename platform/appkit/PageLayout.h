#pragma once

#include "appkit/Panel.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {

class Button;
class Form;
class PopUpButton;
class PrintInfo;
class TextField;

// The page layout panel: the paper by name or by size, its orientation and
// the scale, shown from a print info and written back to it on OK. Its
// controls are made by the builder of "PageLayout.nib" (registered at class
// set-up), so that a script can reach them like a user: type a size, pick a
// paper, press OK. The view tagged 51 shows the panel's title text, 54 is
// the units pop-up, 55 the size (its width entry first) and 57 the
// orientation; OK is tagged 1. An accessory view shows the caller's own
// settings below the panel's.
class PageLayout : public Panel {
public:
    static constexpr int TitleTag = 51;
    static constexpr int UnitsTag = 54;
    static constexpr int WidthTag = 55;
    static constexpr int OrientationTag = 57;
    static constexpr int OKTag = 1;
    static constexpr int OK = 1;
    static constexpr int Cancel = 0;

    PageLayout();
    ~PageLayout() override;

    std::string className() const override { return "NSPageLayout"; }

    // Registers the builder of the panel's interface file.
    static void initialize();
    // The shared panel, made on first use.
    static PageLayout* pageLayout();

    // The accessory is lent: the panel holds it while it shows it and hands
    // it to giveBack when another view (or none) takes its place or the
    // panel goes; without giveBack it goes with the panel.
    using GiveBack = std::function<void(std::unique_ptr<View>)>;
    View* accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::unique_ptr<View> view, GiveBack giveBack = nullptr);

    // Selects the unit of that title ("Points", "Picas", "Inches",
    // "Centimeters") in the units pop-up and shows the size in it; an
    // unknown title, or a panel without the pop-up, changes nothing.
    void setUnitName(const std::string& name);
    // The units pop-up chose a unit: the size entries are shown in it.
    void pickedUnits(Object* sender);

    // Runs modally over the shared print info (PrintInfo::sharedPrintInfo)
    // or the one given: OK (1) writes the panel's values into it, Cancel
    // (0) leaves it.
    int runModal();
    int runModalWithPrintInfo(PrintInfo& info);

    // ---- The controls, for scripts (nil before the interface is built).
    TextField* titleField() const;
    PopUpButton* paperPopUp() const { return paper_; }
    // Entries: 0 width, 1 height (in the unit picked), 2 scale (percent).
    Form* sizeForm() const { return size_; }
    PopUpButton* unitsPopUp() const { return units_; }
    // "Portrait" or "Landscape".
    PopUpButton* orientationPopUp() const { return orientation_; }
    Button* okButton() const { return ok_; }
    Button* cancelButton() const { return cancel_; }

    // The controls show the info; the info takes the controls' values (a
    // width, height or scale that is not a finite positive number leaves
    // the old one).
    void readPrintInfo(const PrintInfo& info);
    void writePrintInfo(PrintInfo& info) const;

private:
    friend struct PageLayoutBuilder;
    // The paper popped up: its size shows in the fields.
    void paperChosen();
    // Points in one unit of the pop-up's choice.
    float pointsPerShownUnit() const;
    // The size entries show the size (points) in the unit picked.
    void showSize(Size points);
    void rememberShownSize(Size points);
    // The size the entries hold, in points.
    Size typedSize() const;

    View* accessoryView_ = nullptr; // lent, in the content view
    GiveBack giveBack_;
    float shownPointsPerUnit_ = 1.0f;
    // The size last shown, in points and as the entries read it.
    Size shownSize_;
    Size shownValues_;
    PopUpButton* units_ = nullptr;
    PopUpButton* paper_ = nullptr;
    Form* size_ = nullptr;
    PopUpButton* orientation_ = nullptr;
    Button* ok_ = nullptr;
    Button* cancel_ = nullptr;
};

} // namespace kit
