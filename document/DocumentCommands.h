#pragma once

// The commands the page view forwards to its document: page layout, paper,
// move by, the resource report and revision marks. The document owns them.

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Object;
class PageLayout;
class Timer;
}
class LayoutDocument;
class PageLayoutAccessory;
class TextFlow;

class DocumentCommands {
public:
    explicit DocumentCommands(LayoutDocument& document) : document_(document) {}
    ~DocumentCommands();
    DocumentCommands(const DocumentCommands&) = delete;
    DocumentCommands& operator=(const DocumentCommands&) = delete;

    // The page layout panel with the page-layout accessory: the page size
    // (the shared print settings), the arrangement, the first page number,
    // its format and the default tab spacing. The document's own set-up
    // and processing (which a subclass extends) fill and read the panel.
    void runPageLayout(kit::Object* sender);
    // The shared print settings show the page size; paperFollowsPage tells
    // whether the paper equals the page size.
    void setupPageLayout(kit::PageLayout* panel, PageLayoutAccessory* accessory, bool* paperFollowsPage);
    // Takes what the panel and accessory hold; a size that is not finite
    // and positive and a first page number out of range are refused.
    void processPageLayout(PageLayoutAccessory* accessory, bool paperFollowsPage);
    // The paper panel: the paper the document prints on.
    void runPaper(kit::Object* sender);
    // The move-by panel: moves the selection, or clones it and moves the
    // clone, after which the panel comes back until OK or Cancel.
    void runMoveBy(kit::Object* sender);
    // A plain-text report of the pages, pictures, colours and fonts, saved
    // where the user says and opened in the desktop's viewer.
    void generateResourceList(kit::Object* sender);
    // Struck-out text is deleted and inserted text loses its mark.
    void processTextMarkup(kit::Object* sender);
    // Where the desktop opens a file for the user (the report): given the
    // path as an argument, never through a shell. Replaced by tests.
    using FileOpener = std::function<bool(const std::string& path)>;
    static FileOpener& fileOpener();

    // A move-by panel waiting to come back is withdrawn (the document goes
    // or is reverted).
    void withdrawDelayedRequests();

private:
    // The report's text.
    std::string resourceListReport(const std::string& name) const;
    // Revision marks of one flow; answers whether text was deleted.
    bool processTextMarkupInFlow(TextFlow* flow);

    LayoutDocument& document_;
    // A delayed request (a shortly repeated move-by).
    std::shared_ptr<kit::Timer> moveByAgain_;
};
