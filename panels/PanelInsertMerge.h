#pragma once

// The insert-merge panel: lists every merge-token name known (the loaded
// data's field names, the tokens of the main document, names the user
// added), lets the user add, rename and remove names of their own, and puts
// a field token, an IF token built in a small modal dialog, an ENDIF or a
// NEXTREC at the caret of the main document's text being edited.
//
// Names are UTF-8 in the panel (as the browser and the fields show them) and
// bytes of the documents' set in the text, converted at the edge.

#include "app/PanelHost.h"
#include "appkit/Browser.h"
#include "appkit/ControlTextDelegate.h"
#include "appkit/Receiver.h"
#include "core/WeakLink.h"
#include "view/PanelSubClass.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class Button;
class Panel;
class PopUpButton;
class TextField;
}
class LayoutDocument;
class PageView;

class PanelInsertMerge : public PanelSubClass,
                         public HostedPanel,
                         public kit::BrowserDelegate,
                         public kit::ControlTextDelegate {
public:
    // The operators the IF dialog offers, in its pop-up's order.
    static const std::vector<std::string>& comparators();

    // Registers the builder of "PanelInsertMerge.nib".
    static void initialize();

    PanelInsertMerge();
    ~PanelInsertMerge() override;
    std::string className() const override { return "PanelInsertMerge"; }
    std::string panelName() const override { return "MergeToken"; }

    struct Controls {
        kit::Browser* browser = nullptr;
        kit::TextField* textfield = nullptr;
        kit::Button* addButton = nullptr;
        kit::Button* editButton = nullptr;
        kit::Button* removeButton = nullptr;
        kit::Button* insertButton = nullptr;
        kit::Button* ifButton = nullptr;
        kit::Button* endifButton = nullptr;
        kit::Button* nextrecButton = nullptr;
        // The IF dialog's.
        kit::PopUpButton* comparatorButton = nullptr;
        kit::TextField* valueField = nullptr;
        kit::TextField* resultField = nullptr;
        kit::Button* ifCancelButton = nullptr;
        kit::Button* ifInsertButton = nullptr;
    };
    void setControls(const Controls& controls, std::unique_ptr<kit::Panel> ifPanel);
    const Controls& controls() const { return controls_; }
    kit::Panel* ifPanel() const { return ifPanel_.get(); }

    // The frame kept under "MergeToken"; the browser set up; the main page
    // view taken; the list built; the panel shown.
    PanelInsertMerge* init(kit::Object* sender);
    // Front and key, the browser first responder.
    void makeKeyAndOrderFront(kit::Object* sender);

    // ---- Actions.
    void clickedAdd(kit::Object* sender);
    void clickedEdit(kit::Object* sender);
    void clickedRemove(kit::Object* sender);
    void insertToken(kit::Object* sender);
    // Runs the IF dialog until Insert or Cancel ends it.
    void clickedIF(kit::Object* sender);
    void setResultsField(kit::Object* sender);
    void insertIFToken(kit::Object* sender);
    void cancelIf(kit::Object* sender);
    void clickedENDIF(kit::Object* sender);
    void clickedNEXTREC(kit::Object* sender);
    void pickToken(kit::Object* sender);
    void newToken(kit::Object*) {}

    // ---- Upkeep.
    void selectToken(const std::string& name);
    void updateTokenList();
    // A name with a space, unless it begins with "IF ".
    static bool checkForSpace(const std::string& name);
    // Every character of the name has a code in the documents' set.
    static bool fitsDocumentSet(const std::string& name);
    void mainPageViewChanged(PageView* view);
    void controlTextDidBeginEditing(kit::Control* control) override;
    void controlTextDidChange(kit::Control* control) override;

    // ---- The lists (UTF-8).
    const std::vector<std::string>& userTokenList() const { return userTokenList_; }
    const std::vector<std::string>& tokenList() const { return tokenList_; }
    // The host's field names; empty without one.
    const std::vector<std::string>& dataTokenList() const;
    // The document's token names (its set); nil when it has none.
    const std::vector<std::string>* docTokenList() const;
    bool clickedIfFlag() const { return clickedIfFlag_; }
    bool fromIFBuilder() const { return fromIFBuilder_; }
    PageView* thePageView() const;
    LayoutDocument* theDocument() const { return theDocument_.get(); }
    // The browser's selected name; empty when none.
    std::string selectedName() const;

    int browserCreateRowsForColumn(kit::Browser* sender, int column, kit::CellMatrix* matrix) override;
    void setPanelHost(PanelHost* host) override { host_ = host; }

private:
    std::string typedName() const;
    // Selects the row of the name in the browser; none for a name not
    // listed (or empty).
    void selectInBrowser(const std::string& name);
    // Adds a name of the user's to the lists, once, and shows it.
    void listUserName(const std::string& name);
    // Whether the name stands in the field names or the document's tokens.
    bool isDataOrDocumentName(const std::string& name) const;
    // The alert for a typed name that cannot be a token; false when the
    // name can be one.
    bool refuseName(const std::string& name, const char* titleKey);
    // Puts the token (UTF-8 name) at the caret of the document's text being
    // edited; false when nothing went in.
    bool insertNamed(const std::string& name);
    void rebuildDocumentTokens();
    void endIfDialog();
    std::string operatorTitle() const;

    Controls controls_;
    std::unique_ptr<kit::Panel> ifPanel_;
    bool clickedIfFlag_ = false;
    bool fromIFBuilder_ = false;
    kit::WeakRef<PageView> thePageView_;
    kit::WeakLink<LayoutDocument> theDocument_;
    std::vector<std::string> userTokenList_;
    std::vector<std::string> tokenList_;
    PanelHost* host_ = nullptr; // outlives the panel
};
