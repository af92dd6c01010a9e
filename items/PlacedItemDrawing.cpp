// Drawing a placed picture: on the screen from the cache entry of the
// view's zoom, on paper from the picture itself (EPS embedded, bitmaps in
// their own colour space), with its fill, frame line and drop shadow; as
// an empty frame with its name while it is hidden, missing, still being
// rendered or failed; as a dark box in thumbnails. And its hit tests.

#include "items/PlacedItem.h"

#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/Locale.h"
#include "core/MainQueue.h"
#include "foundation/CMGeometry.h"
#include "foundation/GxRecords.h"
#include "foundation/Paint.h"
#include "foundation/PSWrappers.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphic.h"
#include "graphics/BitmapImageRep.h"
#include "graphics/DrawContext.h"
#include "graphics/EPSImageRep.h"
#include "graphics/Font.h"
#include "items/ItemBox.h"
#include "items/ItemDocument.h"
#include "items/ItemHost.h"
#include "text/TextDocument.h"
#include "text/DocumentView.h"

#include <algorithm>
#include <cmath>

namespace {

// The document of the picture's page, which takes its custom colours.
ItemDocument* itemDocumentOf(const ItemHost* host)
{
    const TextDocument* document = host ? host->textDocument() : nullptr;
    return document ? document->itemDocument() : nullptr;
}

constexpr float NSDarkGray = 1.0f / 3.0f;
constexpr float WhiteModeGray = 0.8f;
constexpr float HiddenFillGray = 0.8333f;

// Grows the rectangle outward to whole units. For example, {2.3, 4.7, 1.2, 0.5} gives x0 2, y0 4,
// x1 ceil(3.5) = 4 and y1 ceil(5.2) = 6, so the result is {2, 4, 2, 2}. An empty rectangle becomes
// the zero rectangle, so callers see nothing to draw.
kit::Rect integral(const kit::Rect& r)
{
    if (kit::isEmptyRect(r))
        return kit::Rect{};
    const float x0 = std::floor(kit::minX(r)), y0 = std::floor(kit::minY(r));
    const float x1 = std::ceil(kit::maxX(r)), y1 = std::ceil(kit::maxY(r));
    return kit::makeRect(x0, y0, x1 - x0, y1 - y0);
}

// Whether an EPS representation is still being rendered for the screen:
// waiting, not failing.
bool isRendering(const kit::ImageRep* rep)
{
    // The cast yields null for bitmaps and for a null rep. Only an EPS rep in the Rendering state
    // counts as waiting; a failed raster does not.
    const auto* eps = dynamic_cast<const kit::EPSImageRep*>(rep);
    return eps && eps->raster().state == kit::EPSRaster::State::Rendering;
}

// The colour as PostScript sets it.
std::string colorOperator(const kit::Color& color)
{
    // Yields one PostScript line formatted with %g. For example, RGB (1, 0, 0.5) gives "1 0 0.5
    // setrgbcolor". The text also starts the drop shadow's cache key, so equal colours give equal
    // keys.
    switch (color.space()) {
    case kit::Color::Space::Gray:
        return kit::formatString("%g setgray\n", double(color.grayLevel()));
    case kit::Color::Space::RGB: {
        float r = 0, g = 0, b = 0;
        color.getRed(r, g, b);
        return kit::formatString("%g %g %g setrgbcolor\n", double(r), double(g), double(b));
    }
    case kit::Color::Space::CMYK: {
        float c = 0, m = 0, y = 0, k = 0;
        color.getCyan(c, m, y, k);
        return kit::formatString("%g %g %g %g setcmykcolor\n", double(c), double(m), double(y), double(k));
    }
    }
    // Reached only for a colour space the switch does not name; it sets black.
    return "0 setgray\n";
}

} // namespace

// ---- What drawing depends on.

PlacedPaint PlacedItem::paintFor(const Paint& pass) const
{
    // Every caller below returns false before reaching here when no context is current.
    kit::DrawContext* context = kit::DrawContext::current();
    PlacedPaint paint{*context};
    paint.zoom = pass.zoom;
    // The negated test also catches NaN, because NaN > 0 is false. Zero, negative, NaN and
    // infinite zooms all become 1.
    if (!(paint.zoom > 0.0f) || !std::isfinite(paint.zoom))
        paint.zoom = 1.0f;
    paint.screen = context->isDrawingToScreen();
    // The item's own document says whether it shows its pictures.
    const ItemHost* onPage = host();
    // A host's setting overrides the pass; an item without a host follows the pass.
    paint.showGraphics = onPage ? onPage->showGraphics() : pass.showGraphics;
    return paint;
}

// prepareForDrawing and finishDrawing bracket the render, so both run whenever a context is
// current.
bool PlacedItem::drawSelfInView(const Paint& paint, const kit::Rect& bounds)
{
    if (!kit::DrawContext::current())
        return false;
    prepareForDrawing();
    const bool drawn = renderInView(paintFor(paint), bounds, false);
    finishDrawing();
    return drawn;
}

bool PlacedItem::whiteSelfInView(const Paint& paint, const kit::Rect& bounds)
{
    if (!kit::DrawContext::current())
        return false;
    return renderHiddenInView(paintFor(paint), &bounds, true);
}

bool PlacedItem::drawHiddenInView(const Paint& paint, const kit::Rect& bounds)
{
    if (!kit::DrawContext::current())
        return false;
    return renderHiddenInView(paintFor(paint), &bounds, false);
}

// Converts to PlacedPaint and calls the PlacedPaint overload, which is chosen by argument type, so
// this is not recursion.
bool PlacedItem::renderInView(const Paint& paint, const kit::Rect& bounds, bool white)
{
    if (!kit::DrawContext::current())
        return false;
    return renderInView(paintFor(paint), bounds, white);
}

bool PlacedItem::drawFastInView(const Paint& paint, const kit::Rect& bounds)
{
    if (!kit::DrawContext::current())
        return false;
    return drawFastInView(paintFor(paint), bounds);
}

// ---- The drawing.

bool PlacedItem::renderInView(const PlacedPaint& paint, const kit::Rect& bounds, bool white)
{
    kit::DrawContext& ctx = paint.context;
    // The rectangle helpers draw into the current context.
    kit::DrawContext::Scope scope(ctx);
    if (!shouldDrawInRect(bounds))
        return false;
    // The file is rechecked only on the screen and only while the flag asks for it.
    if (paint.screen && piFlags_.needsChecking)
        checkFileInfo();
    // Stays null on both hidden branches, so custom colours are read only after a cache entry was
    // looked up.
    kit::Image* image = nullptr;
    if (white || piFlags_.cantFind) {
        renderHiddenInView(paint, &bounds, true);
    } else if (!paint.showGraphics || piFlags_.errorNoted) {
        renderHiddenInView(paint, &bounds, false);
    } else {
        // Only the 2x2 part of the item's transform is held here; the translation comes from the
        // frame's origin.
        float m[4];
        getMatrix(m);
        const StyleGraphic* style = graphicStyle();
        if (style && style->hasFill()) {
            style->setFillState(true);
            CMRectFillWithMatrix(&frame_, m, nullptr);
        }
        kit::Rect frameBounds{};
        getFrameBounds(&frameBounds);
        // The visible part in page units becomes entry pixels. For example, with frame bounds at
        // (100, 100), bounds starting at (110, 120) and zoom 2, the mapped origin is (20, 40).
        kit::Rect visible = kit::intersectionRect(bounds, frameBounds);
        mapRectToImage(&visible, paint.zoom);
        const bool cached = shouldImage(paint.zoom, paint.screen);
        // An exact zoom match reuses an entry; otherwise _updateImages makes or retargets one, so
        // each zoom drawn on the screen leaves an entry.
        image = _findMatchingImage(paint.zoom);
        if (!image)
            image = _updateImages(paint.zoom);

        bool result = image != nullptr;
        // Waiting for a rendering is no failure: the empty frame shows
        // meanwhile, and the picture's arrival redraws it.
        bool waiting = false;
        // The shadow goes first so the picture covers it. A bitmap gets a filled offset rectangle;
        // an EPS picture gets a rendering of its own PostScript. The gsave/grestore pair confines
        // the colour change.
        if (image && itFlags_.dropShadow) {
            ctx.gsave();
            if (dynamic_cast<kit::BitmapImageRep*>(image->bestRepresentationForDevice())) {
                const kit::Rect shadow = kit::offsetRect(frame_, shadowOffset_.x, shadowOffset_.y);
                if (shadowColor_)
                    setColorAbsolute(ctx, *shadowColor_);
                CMRectFillWithMatrixAtPoint(&shadow, m, nullptr, &shadow.origin);
            } else if (shadowColor_) {
                result = drawDropShadow(paint, &bounds, &shadowOffset_, *shadowColor_) && result;
            }
            ctx.grestore();
            resetAll(ctx);
        }
        // Ready draws the picture, NotReady marks waiting, and Empty or Failed count as failure.
        if (image && cached) {
            switch (image->prepareCache()) {
            case kit::Image::CacheState::Ready:
                // In calcPZInfo, transformed entries get this item as delegate, so
                // drawRepresentation passes through imageWillDrawRep, which sets the transform.
                if (isTransformed()) {
                    // Through the entry's delegate (this item), which puts
                    // the picture's upright space into the transformed frame.
                    ctx.gsave();
                    ctx.rectclip(bounds);
                    if (kit::ImageRep* rep = image->bestRepresentationForDevice())
                        image->drawRepresentation(ctx, *rep, {{0, 0}, rep->size()});
                    drawLinkChains(paint);
                    ctx.grestore();
                } else {
                    // Only the visible pixels are composited, placed back in page units. For
                    // example, visible origin (20, 40) at zoom 2 lands at the frame origin plus
                    // (10, 20).
                    const kit::Point at{frameBounds.origin.x + kit::minX(visible) / paint.zoom,
                                        frameBounds.origin.y + kit::minY(visible) / paint.zoom};
                    const kit::Size size = image->size();
                    // A near-zero size skips compositing, but link chains are still drawn.
                    if (size.width > 5e-6f && size.height > 5e-6f)
                        image->compositeToPoint(ctx, at, visible, kit::CompositeOp::SourceOver);
                    drawLinkChains(paint);
                }
                break;
            case kit::Image::CacheState::NotReady:
                waiting = true;
                break;
            case kit::Image::CacheState::Empty:
            case kit::Image::CacheState::Failed:
                result = false;
                break;
            }
        } else if (image) {
            // Too large for a cache: the screen shows a rendering the EPS
            // picture keeps at the size drawn, which redraws the picture when
            // it arrives.
            if (auto* eps = dynamic_cast<kit::EPSImageRep*>(image->bestRepresentationForDevice());
                eps && paint.screen) {
                // The weak link makes the handler do nothing if the item is gone when the raster
                // arrives.
                kit::WeakLink<PlacedItem> self(this);
                eps->setRasterHandler([self] {
                    if (PlacedItem* item = self.get())
                        item->pictureBecameReady();
                });
            }
            // On the screen, an EPS rep that is still rendering counts as waiting rather than
            // failure.
            if (!drawImage(paint, *image, &bounds, nullptr)) {
                if (paint.screen && isRendering(image->bestRepresentationForDevice()))
                    waiting = true;
                else
                    result = false;
            }
        }
        if (style && style->hasLine()) {
            style->setLineState(true);
            CMFrameRectWithMatrix(&frame_, m, nullptr);
        }
        // The empty frame stands in only while nothing has failed; the failure path below draws
        // its own.
        if (waiting && result)
            renderHiddenInView(paint, &bounds, false);
        // calcFileInfo runs first, so a missing file sets cantFind and takes the light hidden
        // branch next time, with no alert. errorNoted keeps the alert to a single posting.
        if (!result && paint.screen) {
            if (!piFlags_.errorNoted) {
                calcFileInfo();
                if (!piFlags_.cantFind)
                    noteDrawingFailure();
            }
            renderHiddenInView(paint, &bounds, false);
        }
    }
    resetAll(ctx);
    // Custom colours are read while readCustomColors_ is still zero, from the first draw that
    // found an image.
    if (readCustomColors_ == 0 && image)
        _getEPSCustomColors(image->bestRepresentationForDevice(), itemDocumentOf(host()));
    return true;
}

void PlacedItem::noteDrawingFailure()
{
    // Set before posting, so later failing draws skip this path.
    piFlags_.errorNoted = 1;
    const Services* services = this->services();
    const std::string title = stringFor(services, "ImageError");
    const std::string first = stringFor(services, "ImageErrorStringI");
    // A single space stands in for the name when there is no filename.
    const std::string name = filename_ ? kit::FileManager::lastPathComponent(*filename_) : std::string(" ");
    const std::string second = stringFor(services, "ImageErrorStringII");
    // Told once the drawing is over: a panel inside drawing would run the
    // event loop with the window half drawn.
    kit::MainQueue::post([title, first, name, second] {
        // The "%@%@%@" format joins the three parts into one message.
        kit::runAlertPanel(title, "%@%@%@", std::string(), std::string(), std::string(), {first, name, second});
    });
}

// A null clip draws without an extra clip. The result is always true.
bool PlacedItem::renderHiddenInView(const PlacedPaint& paint, const kit::Rect* clip, bool white)
{
    kit::DrawContext& ctx = paint.context;
    kit::DrawContext::Scope scope(ctx);
    ctx.gsave();
    if (clip)
        ctx.rectclip(*clip);
    float m[4];
    getMatrix(m);
    // The frame is drawn as a dashed hairline, black normally or light gray in white mode.
    ctx.setgray(white ? WhiteModeGray : 0.0f);
    ctx.setlinewidth(0.0005f);
    const GxDash& dash = ItemBox::hiddenBorderDash;
    ctx.setdash(std::span<const float>(dash.values, static_cast<std::size_t>(dash.count)), dash.phase);
    CMFrameRectWithMatrix(&frame_, m, nullptr);
    // The frame outline is drawn in page space; the fill and the name then go into the frame's own
    // space.
    ctx.translate(frame_.origin.x, frame_.origin.y);
    if (isTransformed())
        ctx.concat(kit::Matrix{m[0], m[1], m[2], m[3], 0, 0});
    // The inset is 2 units on each side; for example, a 100x50 frame gives {2, 2, 96, 46}. A frame
    // under 4 units across gets an empty inset, which skips both the fill and the name.
    const kit::Rect inset = kit::insetRect(kit::makeRect(0, 0, frame_.size.width, frame_.size.height), 2, 2);
    ctx.setgray(white ? WhiteModeGray : HiddenFillGray);
    if (!kit::isEmptyRect(inset))
        ctx.rectfill(inset);
    float degrees = 0;
    // The name is shown only when there is a filename, getRotation returns true and the inset is
    // not empty.
    if (filename_ && getRotation(&degrees) && !kit::isEmptyRect(inset)) {
        // The clip is the inset grown by 2 units on its max-Y side.
        ctx.rectclip(kit::makeRect(kit::minX(inset), kit::minY(inset), kit::width(inset), kit::height(inset) + 2));
        ctx.setgray(white ? NSDarkGray : 0.0f);
        if (kit::Font* font = kit::Font::userFixedPitchFontOfSize(10)) {
            // Upright in a flipped page as in an unflipped one.
            const bool flipped = (ctx.currentmatrix().determinant() < 0.0) != (ctx.defaultMatrix().determinant() < 0.0);
            ctx.setfont(font, kit::Matrix{10, 0, 0, flipped ? -10.0f : 10.0f, 0, 0});
            // The baseline starts 1 unit in from min X and 1 unit below max Y of the inset.
            ctx.moveto(kit::minX(inset) + 1, kit::minY(inset) + kit::height(inset) - 1);
            ctx.show(kit::FileManager::lastPathComponent(*filename_));
        }
    }
    ctx.grestore();
    return true;
}

// The fast path is a solid dark gray fill of the transformed frame, with no picture.
bool PlacedItem::drawFastInView(const PlacedPaint& paint, const kit::Rect& bounds)
{
    if (!shouldDrawInRect(bounds))
        return false;
    kit::DrawContext::Scope scope(paint.context);
    float m[4];
    getMatrix(m);
    setGray(paint.context, NSDarkGray);
    CMRectFillWithMatrix(&frame_, m, nullptr);
    return true;
}

// For example, a 300x200 frame at zoom 4 is 1200x800 and is cached only if both sides are at most
// CMMaxImageSize. Printing never caches.
bool PlacedItem::shouldImage(float zoom, bool screen) const
{
    return screen && frame_.size.width * zoom <= CMMaxImageSize && frame_.size.height * zoom <= CMMaxImageSize;
}

// Converts to entry pixels relative to the frame bounds, rounded outward. Only the low sides are
// clamped: a rect at x 95 with bounds at x 100 and zoom 2 starts at -10, becoming origin 0 with
// width reduced by 10.
void PlacedItem::mapRectToImage(kit::Rect* rect, float zoom) const
{
    kit::Rect frameBounds{};
    getFrameBounds(&frameBounds);
    kit::Rect r = kit::makeRect((kit::minX(*rect) - kit::minX(frameBounds)) * zoom,
                                (kit::minY(*rect) - kit::minY(frameBounds)) * zoom, kit::width(*rect) * zoom,
                                kit::height(*rect) * zoom);
    r = integral(r);
    if (r.origin.x < 0) {
        r.size.width = std::max(0.0f, r.size.width + r.origin.x);
        r.origin.x = 0;
    }
    if (r.origin.y < 0) {
        r.size.height = std::max(0.0f, r.size.height + r.origin.y);
        r.origin.y = 0;
    }
    *rect = r;
}

// Maps the picture's natural box to the page. It scales by frame size over box size (times zoom
// for an image), flips y, applies the item matrix, then translates to the corner.
void PlacedItem::setDrawStateWithOffset(kit::DrawContext& context, float zoom, const kit::Point* offset,
                                        bool isImage) const
{
    const float s = isImage ? zoom : 1.0f;
    float m[4];
    getMatrix(m);
    // The frame's corner where the picture's lower-left corner goes (the
    // page runs down), through the matrix about the frame's origin.
    kit::Point corner{frame_.origin.x, frame_.origin.y + frame_.size.height};
    applyMatrixToPoint(&corner, &frame_.origin, m);
    // For an image, the corner becomes relative to the update bounds' origin.
    if (isImage) {
        kit::Rect update{};
        getUpdateBounds(&update, nullptr);
        corner.x -= update.origin.x;
        corner.y -= update.origin.y;
    }
    float sx = 1.0f, sy = 1.0f;
    kit::Rect box{};
    // A missing or zero-sized box leaves the scale at 1. Otherwise, a frame 200 wide over a box
    // 100 wide gives sx 2.
    if (_getBoundingBox(&box) && box.size.width != 0.0f && box.size.height != 0.0f) {
        sx = frame_.size.width / box.size.width * s;
        sy = frame_.size.height / box.size.height * s;
    }
    float t[4];
    // The negative y scale flips the picture, because the page runs down.
    getScaleMatrix(sx, -sy, t);
    concatMatrix(t, m); // m := scale x matrix
    // The corner is scaled by s; the offset (a shadow's, for example) is added unscaled.
    const float tx = s * corner.x + (offset ? offset->x : 0.0f);
    const float ty = s * corner.y + (offset ? offset->y : 0.0f);
    context.concat(kit::Matrix{m[0], m[1], m[2], m[3], tx, ty});
}

bool PlacedItem::drawImage(const PlacedPaint& paint, kit::Image& image, const kit::Rect* clip,
                           const kit::Point* offset)
{
    kit::DrawContext& ctx = paint.context;
    // Without a rep, this fails before touching the graphics state.
    kit::ImageRep* rep = image.bestRepresentationForDevice();
    if (!rep)
        return false;
    bool result = true;
    ctx.gsave();
    if (clip)
        ctx.rectclip(*clip);
    setDrawStateWithOffset(ctx, paint.zoom, offset, false);
    // The rep draws into its natural-size box, and the concatenated matrix fits that box to the
    // frame.
    const kit::Rect box{{0, 0}, rep->size()};
    if (paint.screen) {
        result = rep->drawInRect(ctx, box);
    } else {
        // On the plates of a separation a bitmap prints only where its
        // colours separate: never on the spot colour plate, and on the
        // process plates only in device RGB or CMYK.
        bool skip = false;
        // Only bitmaps can be skipped, and never in an EPS operation or with plate code 0. Code
        // 105 skips every bitmap, codes 101 to 104 skip all but device RGB and CMYK, and other
        // codes draw.
        if (dynamic_cast<kit::BitmapImageRep*>(rep) && !ctx.isEPSOperation() && paint.plateCode != 0) {
            const std::string space = rep->colorSpaceName();
            if (paint.plateCode == 105)
                skip = true;
            else if (paint.plateCode >= 101 && paint.plateCode <= 104)
                skip = space != "NSDeviceRGBColorSpace" && space != "NSDeviceCMYKColorSpace";
        }
        if (!skip)
            result = rep->drawInRect(ctx, box);
    }
    drawLinkChains(paint);
    ctx.grestore();
    return result;
}

bool PlacedItem::drawDropShadow(const PlacedPaint& paint, const kit::Rect* clip, const kit::Point* offset,
                                const kit::Color& color)
{
    // Only EPS pictures get a shadow; any other picture succeeds without drawing one.
    const auto* eps = dynamic_cast<const kit::EPSImageRep*>(_getImageRep());
    if (!eps)
        return true;
    // Made again only when the picture or the colour changes: a shadow on
    // the screen is a rendering of its own.
    const std::string setColor = colorOperator(color);
    const std::string& postscript = eps->EPSRepresentation();
    // The key is the colour text plus the PostScript string's address and length. An unchanged
    // string and colour reuse the cached shadow image.
    const std::string key = setColor + kit::formatString("%p %zu", static_cast<const void*>(&postscript),
                                                         postscript.size());
    if (!shadowImage_ || shadowKey_ != key) {
        const kit::Rect box = eps->boundingBox();
        // The picture's own PostScript, in the shadow colour: a file of its
        // own that the drop-shadow prologue and epilogue wrap.
        std::string shadow = "%!PS-Adobe-2.0 EPSF-1.2\n";
        // The bounding box is rounded outward; for example, x from 0.5 to 100.2 gives 0 and 101.
        shadow += kit::formatString("%%%%BoundingBox: %d %d %d %d\n", int(std::floor(kit::minX(box))),
                                    int(std::floor(kit::minY(box))), int(std::ceil(kit::maxX(box))),
                                    int(std::ceil(kit::maxY(box))));
        shadow += "%%EndComments\n/defineusername {pop pop} def\n";
        shadow += setColor;
        // The prologue goes after the colour and before the picture. Whether it was found becomes
        // the shadow's result.
        shadowPrologueFound_ = sendDropShadowDict(shadow);
        shadow += postscript;
        // Makes the epilogue start on a line of its own.
        if (shadow.back() != '\n')
            shadow += '\n';
        sendDropShadowEnd(shadow);
        shadowKey_ = key;
        shadowImage_ = kit::Image::imageWithData(shadow);
        if (shadowImage_)
            if (auto* rep = dynamic_cast<kit::EPSImageRep*>(shadowImage_->bestRepresentationForDevice())) {
                kit::WeakLink<PlacedItem> self(this);
                rep->setRasterHandler([self] {
                    if (PlacedItem* item = self.get())
                        item->pictureBecameReady();
                });
            }
    }
    // Even a shadow that draws reports false when the prologue was not found.
    bool result = shadowPrologueFound_;
    if (!shadowImage_)
        return false;
    if (!drawImage(paint, *shadowImage_, clip, offset)) {
        // Still being rendered for the screen: shown when it arrives.
        if (!(paint.screen && isRendering(shadowImage_->bestRepresentationForDevice())))
            result = false;
    }
    return result;
}

void PlacedItem::drawLinkChains(const PlacedPaint& paint)
{
    // Chains are drawn only when the paint shows object links and the item is linked, inset within
    // the update bounds by the link frame thickness.
    if (!paint.showObjectLinks || !isObjectLinked())
        return;
    kit::Rect update{};
    getUpdateBounds(&update, nullptr);
    const float t = kit::DrawContext::linkFrameThickness();
    paint.context.frameLinkRect(kit::insetRect(update, t, t), true);
}

// ---- Hit testing.

bool PlacedItem::isHitAt(kit::Point point, const DocumentView* view) const
{
    // Transparency can only remove a base hit, never add one. A hidden or missing picture keeps
    // the frame's answer.
    bool hit = Item::isHitAt(point, view);
    const ItemHost* onPage = host();
    const bool shown = onPage ? onPage->showGraphics() : !view || view->showGraphics();
    if (!hit || !shown || piFlags_.cantFind)
        return hit;
    const StyleGraphic* style = graphicStyle();
    // An opaque fill makes the whole frame count as a hit.
    if (style && style->hasFill() && style->fillColor() && style->fillColor()->alphaComponent() == 1.0f)
        return hit;
    float zoom = view ? view->zoom() : CMZoomStatus;
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        zoom = 1.0f;
    // A 4-pixel square in view pixels; at zoom 2 it is 2 page units wide, centred on the point.
    const kit::Rect square = kit::makeRect(point.x - 2.0f / zoom, point.y - 2.0f / zoom, 4.0f / zoom, 4.0f / zoom);
    return _hitInRect(square, hit, zoom);
}

bool PlacedItem::isHitInRect(const kit::Rect& rect, const DocumentView* view) const
{
    // The rectangle is limited to the update bounds before it is mapped to pixels.
    bool hit = Item::isHitInRect(rect, view);
    const ItemHost* onPage = host();
    const bool shown = onPage ? onPage->showGraphics() : !view || view->showGraphics();
    if (!hit || !shown || piFlags_.cantFind)
        return hit;
    const StyleGraphic* style = graphicStyle();
    if (style && style->hasFill() && style->fillColor() && style->fillColor()->alphaComponent() == 1.0f)
        return hit;
    float zoom = view ? view->zoom() : CMZoomStatus;
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        zoom = 1.0f;
    kit::Rect update{};
    getUpdateBounds(&update, nullptr);
    return _hitInRect(kit::intersectionRect(rect, update), hit, zoom);
}

bool PlacedItem::_hitInRect(const kit::Rect& rect, bool hit, float zoom) const
{
    kit::Rect mapped = rect;
    mapRectToImage(&mapped, zoom);
    // Frames of 40 pixels or less on a side at this zoom, or an empty mapped rect, leave the
    // frame's answer.
    if (!(frame_.size.width * zoom > 40.0f && frame_.size.height * zoom > 40.0f && mapped.size.width > 0 &&
          mapped.size.height > 0))
        return hit;
    // Without a rendering for this zoom (a picture still being made, a
    // view never drawn) the frame decides.
    const kit::Image* image = _findMatchingImage(zoom);
    if (!image)
        return hit;
    const auto* bitmap = dynamic_cast<const kit::BitmapImageRep*>(image->bestRepresentationForDevice());
    // Only bitmaps with alpha can refine the hit.
    if (!bitmap || !bitmap->hasAlpha())
        return hit;
    const std::size_t rows = static_cast<std::size_t>(bitmap->pixelsHigh());
    // The last sample of each pixel is taken as alpha. Any nonzero alpha in the entry bitmap
    // counts as a hit.
    return findAlphaData(bitmap->bitmapData(), bitmap->bytesPerRow() * rows, bitmap->bytesPerRow(),
                         bitmap->pixelsWide(), bitmap->pixelsHigh(), bitmap->bitsPerSample(),
                         bitmap->samplesPerPixel(), bitmap->samplesPerPixel() - 1);
}

bool PlacedItem::findAlphaData(const unsigned char* plane, std::size_t planeBytes, std::size_t bytesPerRow, int wide,
                               int high, int bitsPerSample, int samplesPerPixel, int sampleIndex)
{
    // Any bad layout returns false, meaning no hit.
    if (!plane || wide <= 0 || high <= 0 || samplesPerPixel <= 0 || sampleIndex < 0 ||
        sampleIndex >= samplesPerPixel)
        return false;
    if (bitsPerSample != 1 && bitsPerSample != 2 && bitsPerSample != 4 && bitsPerSample != 8 && bitsPerSample != 16)
        return false;
    // Each row's samples must lie in its row, and every row in the plane.
    const std::uint64_t bitsPerRow = std::uint64_t(wide) * std::uint64_t(samplesPerPixel) * std::uint64_t(bitsPerSample);
    // For example, wide 10 with 4 samples of 8 bits is 320 bits, or 40 bytes. bytesPerRow must be
    // at least 40, and bytesPerRow times high must fit in planeBytes. The 64-bit products keep
    // these checks from overflowing.
    if ((bitsPerRow + 7) / 8 > bytesPerRow || std::uint64_t(bytesPerRow) * std::uint64_t(high) > planeBytes)
        return false;
    const std::uint64_t stride = std::uint64_t(samplesPerPixel) * std::uint64_t(bitsPerSample);
    for (int y = 0; y < high; ++y) {
        const unsigned char* row = plane + std::size_t(y) * bytesPerRow;
        // 8-bit samples are read as whole bytes by index.
        if (bitsPerSample == 8) {
            for (int x = 0; x < wide; ++x)
                if (row[std::size_t(x) * std::size_t(samplesPerPixel) + std::size_t(sampleIndex)])
                    return true;
            continue;
        }
        for (int x = 0; x < wide; ++x) {
            // For example, with 4 bits, 2 samples, sample 1 and x 3, the offset is 3*8 + 4 = 28
            // bits, which is byte 3 at bit 4.
            const std::uint64_t bit = std::uint64_t(x) * stride + std::uint64_t(sampleIndex) * std::uint64_t(bitsPerSample);
            unsigned value = 0;
            if (bitsPerSample == 16) {
                // 16-bit samples start on byte boundaries; a nonzero value in either byte counts.
                value = unsigned(row[bit / 8]) | unsigned(row[bit / 8 + 1]);
            } else {
                // Bits are read most significant first. For the example above, the shift is 8 - 4
                // - 4 = 0, which takes byte 3's low nibble.
                const unsigned shift = 8u - unsigned(bitsPerSample) - unsigned(bit % 8);
                value = (unsigned(row[bit / 8]) >> shift) & ((1u << unsigned(bitsPerSample)) - 1u);
            }
            if (value)
                return true;
        }
    }
    // Every alpha sample is zero, so there is no hit.
    return false;
}
