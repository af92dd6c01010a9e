/*
 * A pane of the inspector window that belongs to one inspector: registering it hands the pane to
 * that inspector's window, and its "inspect:" and "ok:" actions pass on to the inspector. Swapping
 * in asks the inspector to inspect this pane. If it answers, the pane is shown; otherwise the pane
 * swaps out and the swap view shows "NoSelection" or "NotApplicable", depending on whether the
 * inspector's selection is empty. Either way the window is then brought forward.
 */
#include "panels/ZynInspectorSwapPanel.h"

#include "app/PanelHost.h"
#include "panels/ZynInspectorPanel.h"
#include "view/ZynSizableSwapView.h"

namespace {

ZynInspectorPanel* windowOf(const ZynInspector* inspector)
{
    return inspector ? dynamic_cast<ZynInspectorPanel*>(inspector->inspectorWindow()) : nullptr;
}

} // namespace

ZynInspectorSwapPanel::ZynInspectorSwapPanel(const kit::Rect& contentRect)
    : ZynSwapPanel(contentRect)
{
    setAction("inspect:", [this](kit::Object* sender) { return inspect(sender); });
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return this;
    });
}

void ZynInspectorSwapPanel::registerWith(ZynInspector* inspector)
{
    setInspector(inspector);
    // Only a window that is a ZynInspectorPanel registers the pane; otherwise the pane keeps its
    // inspector but gets no popup item.
    if (ZynInspectorPanel* window = windowOf(inspector))
        window->registerSwapPanel(this);
}

kit::Object* ZynInspectorSwapPanel::inspect(kit::Object* sender)
{
    ZynInspector* owner = inspector();
    (void)sender;
    return owner ? owner->inspect(this) : nullptr;
}

kit::Object* ZynInspectorSwapPanel::swapIn(kit::Object* sender)
{
    ZynInspector* owner = inspector();
    // Without an inspector, inspect answers nil, so an unowned pane takes the empty-message path.
    if (inspect(this)) {
        ZynSwapPanel::swapIn(sender);
        // A pane no window took is shown nowhere.
        isSwappedIn_ = swapView() != nullptr;
    } else {
        swapOut(sender);
        if (auto* swap = dynamic_cast<ZynSizableSwapView*>(swapView())) {
            const auto selection = owner ? owner->selected() : nullptr;
            // A missing selection counts as empty and shows "NoSelection".
            const bool empty = !selection || selection->empty();
            const PanelTexts text(owner ? owner->panelHost() : nullptr);
            swap->setEmptyMessage(text(empty ? "NoSelection" : "NotApplicable"));
            swap->swapIn(nullptr);
        }
    }
    if (ZynInspectorPanel* window = windowOf(owner))
        window->orderFront(nullptr);
    return this;
}

void ZynInspectorSwapPanel::swapOut(kit::Object* sender)
{
    if (ZynInspector* owner = inspector())
        owner->swapOut(sender);
    isSwappedIn_ = false;
}

void ZynInspectorSwapPanel::ok(kit::Object* sender)
{
    if (ZynInspector* owner = inspector())
        owner->ok(sender);
}
