#pragma once

// The date and time format panel: the user picks a format and inserts the
// date or time as fixed text or as a token that keeps itself up to date.
// A one-column browser lists a live sample of each format, the preferred
// one first, then those of the format table ("DateFormats" or
// "TimeFormats"). One controller serves one insertion; the panel is built
// anew from "PanelTimeDate.nib" for each run and goes with the controller.

#include "appkit/Browser.h"
#include "appkit/Button.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "appkit/Responder.h"
#include "items/TimeDateFormatPanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LayoutDocument;
class Preferences;
class Strings;


class TimeDateTokenController : public kit::Responder,
                                public kit::NibOwner,
                                public kit::BrowserDelegate,
                                public TimeDateFormatPanel {
public:
    // Class set-up: the panel's interface file, and text columns run this
    // panel to insert dates and times.
    static void initialize();

    // For tests and the operations fuzzer only: when installed, it stands
    // in for the user once the panel is filled, answering InsertFixed,
    // InsertUpdating or anything else for a cancel; it may pick a format
    // with setFormat.
    using Runner = std::function<int(TimeDateTokenController&)>;
    static Runner& runner();

    TimeDateTokenController();
    ~TimeDateTokenController() override;
    std::string className() const override { return "TimeDateTokenController"; }

    // Runs the panel modally for the kind (Date or Time; another kind reads
    // no table). Answers InsertFixed, InsertUpdating or Cancelled; the
    // panel leaves the screen however the run ends. The document's
    // preferences give the format offered first.
    int runForDocument(LayoutDocument* document, int type) override;
    // The strings of the document of the current run (nil: none).
    const Strings* strings() const { return strings_; }
    // The chosen format; empty after a cancel.
    const std::string& format() const override { return tokenFormat_; }

    // ---- Actions.
    // The buttons work exactly while a row is selected.
    void browser(kit::Object* sender);
    void insertFixed(kit::Object* sender);
    void insertUpdating(kit::Object* sender);
    void cancel(kit::Object* sender);

    // Fills column 0: the preferred format's sample, then each table
    // format's, all taken at one moment.
    int browserCreateRowsForColumn(kit::Browser* sender, int column, kit::CellMatrix* matrix) override;
    // "browser", "panel", "upButton", "fixButton".
    bool setOutlet(const std::string& name, kit::Object* object) override;

    // The format behind each row, in row order.
    const std::vector<std::string>& formats() const { return theFormatsList_; }
    const std::vector<std::string>& stringTable() const { return stringTable_; }
    void setFormat(std::string format) { tokenFormat_ = std::move(format); }
    int type() const { return requestType_; }
    kit::Browser* formatBrowser() const { return browser_.get(); }
    kit::Panel* panel() const { return panel_; }
    kit::Button* upButton() const { return upButton_.get(); }
    kit::Button* fixButton() const { return fixButton_.get(); }

private:
    kit::WeakRef<kit::Browser> browser_;
    kit::Panel* panel_ = nullptr; // owned through topLevel_
    kit::WeakRef<kit::Button> upButton_;
    kit::WeakRef<kit::Button> fixButton_;
    std::vector<std::string> stringTable_;
    std::string tokenFormat_;
    int tokenType_ = Cancelled;
    int requestType_ = Date;
    // The run's document's, whose default format is offered first.
    const Preferences* preferences_ = nullptr;
    // The run's document's strings, which the panel is built in.
    const Strings* strings_ = nullptr;
    std::vector<std::string> theFormatsList_;
    std::vector<std::unique_ptr<kit::Object>> topLevel_;
};

// Registers the builder of "PanelTimeDate.nib": the panel, its browser and
// its three buttons, wired to the owner (a TimeDateTokenController).
void RegisterPanelTimeDateNib();
