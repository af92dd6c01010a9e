// The base document's calls that reach the document's windows: their
// titles, their edited mark, whether they take drops, and closing them.

#include "document/LayoutDocument.h"

#include "appkit/Receiver.h"
#include "appkit/RunLoop.h"
#include "appkit/Window.h"
#include "core/MainQueue.h"
#include "document/DocumentDelegate.h"
#include "document/UndoInfo.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"

void LayoutDocument::setReadOnly(bool flag)
{
    Document::setReadOnly(flag);
    for (DocumentView* view : std::vector<DocumentView*>(display_.views()))
        view->registerWindow();
}

void LayoutDocument::setFilename(const std::string& name)
{
    Document::setFilename(name);
    display_.updateWindowTitles();
}

void LayoutDocument::setEdited(bool flag)
{
    // Told even when the mark stays: an edit after an undoable one is still
    // one that undo does not take back.
    if (undoInfo_)
        undoInfo_->documentMarkedEdited(flag);
    if (flag != isEdited()) {
        _forceSetEdited(flag);
        if (flag == isEdited())
            clients_.tell({.notice = DocumentNotice::EditedChanged});
    }
}

void LayoutDocument::_forceSetEdited(bool flag)
{
    if (!display_.hasViewList())
        return;
    for (auto it = display_.views().rbegin(); it != display_.views().rend(); ++it)
        if (kit::Window* window = (*it)->window())
            window->setDocumentEdited(flag);
    Document::setEdited(flag);
}

Document* LayoutDocument::close(kit::Object* sender)
{
    DocumentView* main = delegateMainView(documentDelegate());
    if (main) {
        main->endEditingIfNeeded();
        if (validView(this, main))
            selection_.setSelection({}, main);
    }
    if (isEdited())
        if (DocumentView* shown = display_.mainView(); shown && shown->window())
            shown->window()->orderFront(nullptr);
    if (!shouldClose())
        return this;
    DocumentDelegate* delegate = documentDelegate();
    std::unique_ptr<LayoutDocument> self = delegate ? delegate->documentDidClose(this) : nullptr;
    display_.closeViews(sender);
    self.reset(); // this document, when the list owned it
    return nullptr;
}

LayoutDocument* LayoutDocument::closeAndFree()
{
    DocumentDelegate* delegate = documentDelegate();
    std::unique_ptr<LayoutDocument> self = delegate ? delegate->documentDidClose(this) : nullptr;
    self.reset();
    return nullptr;
}

void LayoutDocument::delayedCloseAndFree()
{
    Document::setEdited(false);
    kit::WeakLink<LayoutDocument> document(this);
    kit::MainQueue::post([document] {
        if (LayoutDocument* d = document.get())
            d->close(d);
    });
}

Document* LayoutDocument::emergencyClose(kit::Object* sender)
{
    for (DocumentView* view : display_.views())
        if (kit::Window* window = view->window()) {
            window->setDelegate(nullptr);
            window->performClose(sender);
        }
    setDelegateMainView(documentDelegate(), nullptr);
    if (DocumentDelegate* delegate = documentDelegate()) {
        // The program is stopping and its caller still uses the document:
        // it goes only once the run loop comes back, if it ever does.
        std::shared_ptr<LayoutDocument> self = delegate->documentDidClose(this);
        if (self)
            kit::MainQueue::post([self] {});
    }
    return nullptr;
}

void LayoutDocument::withdrawDelayedRequests()
{
    display_.withdrawPageNumberRedraw();
    commands_.withdrawDelayedRequests();
    if (auto* column = dynamic_cast<kit::Receiver*>(selection_.activeTextItem()))
        kit::Receiver::cancelPreviousPerformRequestsWithTarget(column);
}
