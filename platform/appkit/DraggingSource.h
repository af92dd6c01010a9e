#pragma once

// Views that drag something out: the source side of drag and drop. A view
// starts a drag with View::dragImage; the pasteboard's types travel to the
// desktop as MIME data (each type under its clipboard MIME type), so the
// drag reaches other programs and, through the same route, this program's
// own registered views. Tests hand the drag over without the desktop's
// loop by installing a runner of their own.

#include "appkit/DraggingDestination.h"
#include "core/Geometry.h"

#include <functional>

namespace kit {

class Event;
class Image;
class Pasteboard;
class View;
class Window;

inline constexpr int DragOperationPrivate = 8;

class DraggingSource {
public:
    virtual ~DraggingSource() = default;
    // The operations the source allows a destination in this program
    // (local) or in another one.
    virtual int draggingSourceOperationMaskForLocal(bool isLocal) = 0;
    // Whether the keys held during the drag leave the allowed operations
    // as they are.
    virtual bool ignoreModifierKeysWhileDragging() const { return false; }
};

// A drag as its view started it.
struct DragRequest {
    View* view = nullptr;
    Image* image = nullptr;
    // Where the image's lower-left corner starts, in the window's base
    // coordinates, and where the mouse went down.
    Point imageOrigin{};
    Point mouseLocation{};
    Pasteboard* pasteboard = nullptr;
    DraggingSource* source = nullptr;
    bool slideBack = false;
};

// Runs a drag to its end and answers the operation the destination did
// (DragOperationNone: no one took it). None installed: the desktop's drag
// and drop.
using DragRunner = std::function<int(const DragRequest&)>;
void setDragRunner(DragRunner runner);

// A drag moving over this program's own windows, handed to the registered
// view under the point as the desktop's drag is: entered, updated, exited,
// and at the drop prepared, performed and concluded.
class DragHandover {
public:
    DragHandover(Pasteboard& pboard, int mask) : pboard_(pboard), mask_(mask) {}
    ~DragHandover();
    DragHandover(const DragHandover&) = delete;
    DragHandover& operator=(const DragHandover&) = delete;

    // Over the window at the point (base coordinates); answers the
    // operation the view under it would do.
    int moveTo(Window& window, Point point);
    // Leaves every window.
    void leave();
    // Drops at the last point; answers the operation done.
    int drop();

private:
    Pasteboard& pboard_;
    int mask_;
    Window* window_ = nullptr;
    Point point_{};
    DraggingDestination* destination_ = nullptr;
    int operation_ = DragOperationNone;
};

} // namespace kit
