#pragma once

// A remote client's stand-in for one open word-processor document: the
// document protocols act on it, its main page view and its active text
// frame. It watches the document and holds the client's focus (which flow
// of the active page is edited) and the selection proxy of that flow.

#include "bundles/remotix/RemoteProxy.h"
#include "core/WeakLink.h"

#include <memory>
#include <string>

class LayoutDocument;
class PageView;
class ScrivlyDocument;
class ScrivlyRemoteFlow;
class ScrivlyRemoteSelection;
class TextFlow;
class TextItem;

class ScrivlyRemoteDocument : public RemoteProxy {
public:
    ScrivlyRemoteDocument() = default;
    ~ScrivlyRemoteDocument() override;
    void initOnRealDocument(LayoutDocument* document);
    Kind kind() const override { return Document; }
    const void* realObject() const override;
    std::vector<LayoutDocument*> changedDocuments() const override;

    LayoutDocument* document() const { return document_.get(); }
    ScrivlyDocument* wordProcessorDocument() const;
    PageView* mainView() const;
    TextItem* activeTextItem() const;
    // The document redraws its active text frame in its main view.
    void refresh() const;
    void _recomputeDocument() const;

    // ---- Focus.
    int currentFlow() const { return currentFlow_; }
    TextFlow* currentFlowObj() const { return currentFlowObj_.get(); }
    std::shared_ptr<ScrivlyRemoteFlow> focusOnFlow(int n);
    const std::shared_ptr<ScrivlyRemoteSelection>& selection() const { return selection_; }
    std::shared_ptr<ScrivlyRemoteSelection> getSelection();
    // The flow the operations that test only the flow number act on: the
    // active text frame's, nil while the number is -1.
    TextFlow* activeFlow() const;
    void releaseSelection();

private:
    kit::WeakLink<LayoutDocument> document_;
    int currentFlow_ = 0;
    kit::WeakLink<TextFlow> currentFlowObj_;
    std::shared_ptr<ScrivlyRemoteSelection> selection_;
};
