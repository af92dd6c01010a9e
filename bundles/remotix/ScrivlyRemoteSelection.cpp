/*
 * Mirrors a flow's text selection for a remote client as two stored text points (paragraph, word,
 * letter) and registers the selection protocol's operations. initOnRealFlow records the flow and
 * view, then reads the flow's current selection into the points. getSelectionFrom refreshes the
 * points the same way before handing them out, while setSelectionFrom checks the new points,
 * stores them and pushes them back to the flow with _synchronizeSel(-1). The flow is held through
 * a weak link, so each path copes with it having gone.
 */
#include "bundles/remotix/ScrivlyRemoteSelection.h"

#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "bundles/remotix/ScrivlyRemoteFlow.h"
#include "core/Exception.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

void ScrivlyRemoteSelection::initOnRealFlow(TextFlow* flow, PageView* view)
{
    // Order matters: readSelection needs flow_ set, and _synchronizeSel(1) reads nothing unless
    // readSelection has set hasSel_.
    flow_ = flow;
    view_ = view;
    readSelection();
    _synchronizeSel(1);
}

const void* ScrivlyRemoteSelection::realObject() const
{
    // Once detached, the proxy reports no real object even while its flow still exists.
    return detached_ ? nullptr : flow_.get();
}

std::vector<LayoutDocument*> ScrivlyRemoteSelection::changedDocuments() const
{
    // The list is empty when the flow is gone or belongs to no document.
    if (LayoutDocument* d = ScrivlyRemoteFlow::documentOf(flow_.get()))
        return {d};
    return {};
}

// A caret alone is an empty selection at the caret, never no selection.
void ScrivlyRemoteSelection::readSelection()
{
    // hasSel_ only records whether the flow still exists, since a flow with a caret always has
    // something to read.
    hasSel_ = flow_.get() != nullptr;
}

void ScrivlyRemoteSelection::_synchronizeSel(int direction)
{
    TextFlow* flow = flow_.get();
    // A zero direction, a vanished flow or an unread selection leaves the stored points as they
    // were.
    if (!flow || !hasSel_ || direction == 0)
        return;
    if (direction > 0) {
        textPoint start{}, end{};
        // Without a selection object the caret fills both ends, so a caret at {2,0,5} reads back
        // as 2,0,5 to 2,0,5.
        if (TextSelection* sel = flow->textSelection()) {
            start = *sel->startPoint();
            end = *sel->endPoint();
        } else {
            flow->getCurrentTextPoint(&start);
            end = start;
        }
        sP_ = start.paragraph, sW_ = start.word, sC_ = start.letter;
        eP_ = end.paragraph, eW_ = end.word, eC_ = end.letter;
        return;
    }
    // Both stored points are checked before anything is drawn, so a refused write leaves the
    // flow's selection untouched.
    textPoint start{sP_, sW_, sC_}, end{eP_, eW_, eC_};
    if (!ScrivlyRemoteFlow::isPointInFlow(*flow, start) || !ScrivlyRemoteFlow::isPointInFlow(*flow, end))
        kit::Exception::raise("NSRangeException", "a text point outside the flow");
    flow->drawAndSetSelectionType(0, &start, &end, false, view_.get(), 20);
    // The current point moves to the end, so the caret follows the selection's end.
    flow->setCurrentPoint(&end);
}

void ScrivlyRemoteSelection::setSelectionFrom(int sP, int sW, int sC, int eP, int eW, int eC)
{
    // When the flow is gone the range checks are skipped and the points are only stored, because
    // _synchronizeSel then returns early.
    readSelection();
    TextFlow* flow = flow_.get();
    // Checked before anything is stored: a refused request changes nothing.
    if (flow && (!ScrivlyRemoteFlow::isPointInFlow(*flow, {sP, sW, sC}) ||
                 !ScrivlyRemoteFlow::isPointInFlow(*flow, {eP, eW, eC})))
        kit::Exception::raise("NSRangeException", "a text point outside the flow");
    sP_ = sP, sW_ = sW, sC_ = sC;
    eP_ = eP, eW_ = eW, eC_ = eC;
    _synchronizeSel(-1);
}

void ScrivlyRemoteSelection::getSelectionFrom(int* sP, int* sW, int* sC, int* eP, int* eW, int* eC)
{
    // Reads from the flow first, so the client sees the live selection rather than the last points
    // it set.
    readSelection();
    _synchronizeSel(1);
    *sP = sP_, *sW = sW_, *sC = sC_;
    *eP = eP_, *eW = eW_, *eC = eC_;
}

bool ScrivlyRemoteSelection::isEmpty() const
{
    TextFlow* flow = flow_.get();
    TextSelection* sel = flow ? flow->textSelection() : nullptr;
    // A missing flow or a missing selection object counts as empty.
    return !sel || sel->isEmpty();
}

namespace {

using K = ArgKind;
constexpr auto Sel = RemoteProxy::Selection;

ScrivlyRemoteSelection& self(RemoteCall& c)
{
    return c.self<ScrivlyRemoteSelection>();
}

} // namespace

void addSelectionOperations(std::vector<RemoteOperation>& t)
{
    t.push_back({"initOnRealFlow:inView:", Sel, {K::Flow, K::Any}, [](RemoteCall& c) {
                     // A selection proxy stands for its own flow only.
                     auto* flow = dynamic_cast<ScrivlyRemoteFlow*>(c.proxy(0).get());
                     // The argument must be a flow proxy over this same flow; the call answers the
                     // selection proxy itself.
                     if (!flow || flow->flow() != self(c).flow())
                         kit::Exception::raise("NSInvalidArgumentException", "another flow's selection");
                     c.answer(c.target);
                 }});
    t.push_back({"_synchronizeSel:", Sel, {K::Int}, [](RemoteCall& c) { self(c)._synchronizeSel(c.i(0)); }});
    t.push_back({"setSelectionFrom:::to:::", Sel, {K::Int, K::Int, K::Int, K::Int, K::Int, K::Int},
                 [](RemoteCall& c) { self(c).setSelectionFrom(c.i(0), c.i(1), c.i(2), c.i(3), c.i(4), c.i(5)); }});
    t.push_back({"getSelectionFrom:::to:::", Sel, {K::Any, K::Any, K::Any, K::Any, K::Any, K::Any},
                 [](RemoteCall& c) {
                     // The six values go out in order sP, sW, sC, eP, eW, eC; the arguments are
                     // unused.
                     int v[6] = {};
                     self(c).getSelectionFrom(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
                     for (int x : v)
                         c.out(x);
                 }});
    t.push_back({"isEmpty", Sel, {}, [](RemoteCall& c) { c.answerBool(self(c).isEmpty()); }});
}
