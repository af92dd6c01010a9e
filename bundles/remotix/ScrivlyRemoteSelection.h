#pragma once

// The text selection of a document proxy's focused flow as two text
// points. Owned by its document proxy, which replaces it when the focus
// moves: a replaced one answers no more requests.

#include "appkit/Receiver.h"
#include "bundles/remotix/RemoteProxy.h"
#include "core/WeakLink.h"

class PageView;
class TextFlow;
class TextSelection;

class ScrivlyRemoteSelection : public RemoteProxy {
public:
    ScrivlyRemoteSelection() = default;
    void initOnRealFlow(TextFlow* flow, PageView* view);
    Kind kind() const override { return Selection; }
    const void* realObject() const override;
    std::vector<LayoutDocument*> changedDocuments() const override;
    void detach() { detached_ = true; }

    // 1: read the flow's selection into the points; -1: set the stored
    // points as the flow's selection; 0: nothing.
    void _synchronizeSel(int direction);
    // Refused (an exception) for a point outside the flow.
    void setSelectionFrom(int sP, int sW, int sC, int eP, int eW, int eC);
    void getSelectionFrom(int* sP, int* sW, int* sC, int* eP, int* eW, int* eC);
    bool isEmpty() const;

    TextFlow* flow() const { return flow_.get(); }

private:
    void readSelection();

    kit::WeakLink<TextFlow> flow_;
    kit::WeakRef<PageView> view_;
    bool hasSel_ = false;
    int sP_ = 0, sW_ = 0, sC_ = 0;
    int eP_ = 0, eW_ = 0, eC_ = 0;
    bool detached_ = false;
};
