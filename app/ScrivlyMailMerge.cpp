// The word processor delegate's share of mail merge: the merge panel, the
// field names of the data loaded last, and copies of a template.

#include "app/Scrivly.h"

#include "app/PanelMergeData.h"
#include "core/FileManager.h"
#include "document/LayoutDocument.h"
#include "text/DocumentView.h"
#include "view/PageView.h"

PanelMergeData* Scrivly::mergePanel(bool create)
{
    if (!mergePanel_ && create) {
        mergePanel_ = std::make_unique<PanelMergeData>(this);
        mergePanel_->init();
    }
    return mergePanel_.get();
}

void Scrivly::runMergeData(kit::Object* sender)
{
    if (PanelMergeData* panel = mergePanel(true)) {
        // The list may have changed while the window was away.
        panel->updateMergePanelBrowser();
        panel->makeKeyAndOrderFront(sender);
    }
}

void Scrivly::setMergeTokens(std::vector<std::string> names)
{
    mergeTokens_ = std::move(names);
    if (auto* panel = dynamic_cast<kit::Receiver*>(tokenPanel(false)))
        panel->performSelector("updateTokenList", this);
}

LayoutDocument* Scrivly::cloneDocument(LayoutDocument* document, bool display)
{
    if (!document)
        return nullptr;
    if (PageView* view = mainPageView())
        view->endEditingIfNeeded();
    // The copy is read from the document as it stands, written aside: the
    // document's own file is never written (a merge must not save the
    // user's template behind their back), and what was not saved yet is in
    // the copy too. The file aside goes on every path.
    struct Aside {
        std::string path;
        ~Aside() { (void)kit::FileManager::removeFileAtPath(path); }
    } aside{kit::FileManager::uniqueTemporaryPath("copy") + "." + document->documentExtension()};
    if (!document->writeToPath(aside.path))
        return nullptr;
    LayoutDocument* copy = openFile(aside.path, display);
    if (copy == document)
        copy = nullptr;
    if (copy) {
        copy->transformToNewUntitled();
        copy->setTemplate(false);
    }
    return copy;
}

kit::Object* Scrivly::tokenPanel(bool create) { return panel("tokenPanel", create); }

void Scrivly::runTokenData(kit::Object* sender) { (void)performSelector("runTokenData:", sender); }

void Scrivly::setMainPageView(PageView* view)
{
    Layvane::setMainPageView(view);
    if (auto* panel = dynamic_cast<kit::Receiver*>(tokenPanel(false)))
        panel->performSelector("mainPageViewChanged:", mainPageView());
}
