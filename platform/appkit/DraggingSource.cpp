/*
 * Starts drags out of views and hands drags over this program's own windows to their destinations.
 * View::dragImage packs a DragRequest and runs it through the installed runner, or else through
 * Qt's drag loop, where each pasteboard type with a MIME type travels as MIME data. DragHandover
 * keeps the window, point, destination and answered operation from one call to the next, so a
 * destination gets entered, updated, exited and drop calls in order.
 */
#include "appkit/DraggingSource.h"

#include "appkit/ControlWidgets.h"
#include "appkit/SystemClipboard.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "appkit/WindowScreen.h"
#include "appkit/Event.h"
#include "core/Pasteboard.h"
#include "graphics/DrawContext.h"
#include "graphics/Image.h"

#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace kit {

namespace {

DragRunner& installedRunner()
{
    // Created on first use and never destroyed; empty until setDragRunner installs a runner.
    static auto* runner = new DragRunner;
    return *runner;
}

// Generic becomes Qt's move action. A mask of 5 (copy and generic) gives copy and move, and a mask
// of 0 gives no actions, which runDesktopDrag takes as a refusal.
Qt::DropActions actionsFor(int mask)
{
    Qt::DropActions actions;
    if (mask & DragOperationCopy)
        actions |= Qt::CopyAction;
    if (mask & DragOperationLink)
        actions |= Qt::LinkAction;
    if (mask & DragOperationGeneric)
        actions |= Qt::MoveAction;
    return actions;
}

int operationFor(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return DragOperationCopy;
    case Qt::LinkAction: return DragOperationLink;
    case Qt::MoveAction: return DragOperationGeneric;
    // Any other action Qt answers, Qt::IgnoreAction among them, counts as no operation.
    default: return DragOperationNone;
    }
}

// The desktop's drag: the pasteboard's types as MIME data, the loop Qt's.
int runDesktopDrag(const DragRequest& request)
{
    Window* window = request.view ? request.view->window() : nullptr;
    detail::WindowScreen* screen = window ? window->screen() : nullptr;
    QWidget* widget = screen ? screen->widget() : nullptr;
    // Without a window on a screen widget, or without a pasteboard, no drag starts.
    if (!widget || !request.pasteboard)
        return DragOperationNone;
    auto* data = new QMimeData;
    for (const std::string& type : request.pasteboard->types()) {
        const std::string mime = SystemClipboard::mimeTypeForPasteboardType(type);
        const std::optional<std::string> bytes = request.pasteboard->dataForType(type);
        // Types without a MIME type or without data are left out. When none remain, the MIME data
        // is freed and nothing is dragged.
        if (mime.empty() || !bytes)
            continue;
        data->setData(QString::fromStdString(mime), QByteArray(bytes->data(), qsizetype(bytes->size())));
    }
    if (data->formats().isEmpty()) {
        delete data;
        return DragOperationNone;
    }
    auto* drag = new QDrag(widget);
    drag->setMimeData(data);
    // The result is not checked: if the pixels are still missing, pixmapOfImage answers null and
    // the drag runs without a picture.
    if (request.image)
        (void)request.image->prepareCache();
    if (QPixmap pixmap = detail::pixmapOfImage(request.image); !pixmap.isNull()) {
        // The pointer keeps its place on the image: base coordinates grow
        // upwards, the pixmap's downwards from its top.
        const float top = request.imageOrigin.y + float(pixmap.height());
        drag->setPixmap(pixmap);
        // For example, with the image origin at (10,20), a pixmap 32 high and the mouse at
        // (15,40), top is 52 and the hot spot is (5,12).
        drag->setHotSpot(QPoint(int(std::lround(request.mouseLocation.x - request.imageOrigin.x)),
                                int(std::lround(top - request.mouseLocation.y))));
    }
    // Without a source, only copy is offered. The mask asked for is the non-local one, since Qt's
    // drag goes through the desktop.
    const int mask = request.source ? request.source->draggingSourceOperationMaskForLocal(false) : DragOperationCopy;
    const Qt::DropActions actions = actionsFor(mask);
    if (!actions) {
        // Deleting the drag also frees the MIME data it took with setMimeData.
        delete drag;
        return DragOperationNone;
    }
    // exec deletes the drag once it is over.
    return operationFor(drag->exec(actions));
}

} // namespace

void setDragRunner(DragRunner runner) { installedRunner() = std::move(runner); }

bool View::dragImage(Image* image, Point at, Size offset, const Event& event, Pasteboard& pboard,
                     DraggingSource* source, bool slideBack)
{
    DragRequest request;
    request.view = this;
    request.image = image;
    // The image's corner, at plus offset, goes from the view's coordinates to the window's base
    // coordinates. The event's location is already in those coordinates.
    const Point corner = convertPointToView(makePoint(at.x + offset.width, at.y + offset.height), nullptr);
    request.imageOrigin = corner;
    request.mouseLocation = event.locationInWindow();
    request.pasteboard = &pboard;
    request.source = source;
    request.slideBack = slideBack;
    const DragRunner& runner = installedRunner();
    // An installed runner replaces the desktop loop entirely. Any operation other than none counts
    // as a successful drag.
    const int done = runner ? runner(request) : runDesktopDrag(request);
    return done != DragOperationNone;
}

// A handover destroyed mid-drag sends draggingExited to the destination it is over.
DragHandover::~DragHandover() { leave(); }

int DragHandover::moveTo(Window& window, Point point)
{
    PlainDraggingInfo info(pboard_, point, mask_);
    DraggingDestination* destination = DraggingDestination::destinationAt(window, point, pboard_);
    bool entered = false;
    // A new destination, or the same one in another window, is exited and then entered afresh.
    // Staying on the same destination in the same window gives draggingUpdated.
    if (destination != destination_ || &window != window_) {
        leave();
        entered = true;
    }
    window_ = &window;
    point_ = point;
    destination_ = destination;
    operation_ = DragOperationNone;
    if (destination_)
        operation_ = entered ? destination_->draggingEntered(info) : destination_->draggingUpdated(info);
    // Redisplays so whatever the destination marked during the call shows while the drag goes on.
    window.displayIfNeeded();
    return operation_;
}

void DragHandover::leave()
{
    if (destination_) {
        PlainDraggingInfo info(pboard_, point_, mask_);
        destination_->draggingExited(info);
        if (window_)
            window_->displayIfNeeded();
    }
    // window_ and point_ stay as they are; only the destination and its answered operation clear.
    destination_ = nullptr;
    operation_ = DragOperationNone;
}

int DragHandover::drop()
{
    DraggingDestination* destination = destination_;
    const int operation = operation_;
    // Both are cleared before the destination is called, so after a drop the destructor's leave
    // sends no second draggingExited.
    destination_ = nullptr;
    operation_ = DragOperationNone;
    // A destination whose last answer was none is exited instead of receiving the drop.
    if (!destination || operation == DragOperationNone) {
        if (destination) {
            PlainDraggingInfo info(pboard_, point_, mask_);
            destination->draggingExited(info);
        }
        return DragOperationNone;
    }
    PlainDraggingInfo info(pboard_, point_, mask_);
    int done = DragOperationNone;
    // concludeDragOperation comes only when prepare and perform both succeed. Otherwise the answer
    // is none, and the destination is not sent draggingExited.
    if (destination->prepareForDragOperation(info) && destination->performDragOperation(info)) {
        destination->concludeDragOperation(info);
        done = operation;
    }
    if (window_)
        window_->displayIfNeeded();
    return done;
}

} // namespace kit
