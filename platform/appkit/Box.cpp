/*
 * Shows a titled group box: a Qt group box held by a widget host stands behind the view, and one
 * content view is laid inside the border, the title band and the margins. Each setter stores its
 * value, restyles the widget when the look changes and calls tile, which frames the content view
 * by contentRect and has the host place the widget. The constructor makes the host before the
 * content view because tile and updateWidget both reach host_.
 */
#include "appkit/Box.h"
#include "core/MemoryShortage.h"

#include "appkit/Application.h"
#include "appkit/WidgetHost.h"

#include <QGroupBox>

namespace kit {

Box::Box(const Rect& frame, const std::string& title) : View(frame), title_(title)
{
    // Called before any widget is made, so the application is there when the group box is created.
    Application::sharedApplication();
    {
        const NoThrowCalls calls;
        host_ = std::make_unique<detail::WidgetHost>(new QGroupBox(detail::WidgetHost::unplacedWidgets()));
    }
    auto content = std::make_unique<View>();
    contentView_ = addSubview(std::move(content));
    tile();
    updateWidget();
}

Box::~Box() = default;

QWidget* Box::widget() const
{
    return host_->widget();
}

void Box::setTitle(const std::string& title)
{
    title_ = title;
    updateWidget();
    tile();
}

void Box::setTitlePosition(BoxTitlePosition position)
{
    titlePosition_ = position;
    updateWidget();
    tile();
}

void Box::setBorderType(BorderType type)
{
    borderType_ = type;
    updateWidget();
    tile();
}

void Box::setContentViewMargins(Size margins)
{
    // Negative margins become 0: {-3, 5} is kept as {0, 5}.
    margins_ = {std::max(0.0f, margins.width), std::max(0.0f, margins.height)};
    tile();
}

std::unique_ptr<View> Box::setContentView(std::unique_ptr<View> view)
{
    std::unique_ptr<View> old;
    if (contentView_)
        old = contentView_->removeFromSuperview();
    contentView_ = view ? addSubview(std::move(view)) : nullptr;
    tile();
    return old;
}

float Box::titleHeight() const
{
    bool shown = titlePosition_ != BoxTitlePosition::NoTitle && !title_.empty();
    return shown ? 14.0f : 0.0f;
}

float Box::borderWidth() const
{
    switch (borderType_) {
    case BorderType::NoBorder: return 0;
    case BorderType::LineBorder: return 1;
    default: return 2;
    }
}

// Worked example: bounds 200 by 100 at the origin, a line border (1), a shown title (14) and
// margins 4 by 2 give top 14, x 5, y 3, width 190 and height 100 - 1 - 14 - 4 = 81; a box too
// small for its border and margins yields 0, never a negative size.
Rect Box::contentRect() const
{
    Rect b = bounds();
    float border = borderWidth();
    float top = std::max(border, titleHeight());
    float x = minX(b) + border + margins_.width;
    float y = minY(b) + border + margins_.height;
    float w = width(b) - 2 * (border + margins_.width);
    float h = height(b) - border - top - 2 * margins_.height;
    return makeRect(x, y, std::max(0.0f, w), std::max(0.0f, h));
}

void Box::sizeToFit()
{
    if (!contentView_)
        return;
    // The inverse of contentRect: the box grows by the border, title band and margins around the
    // content's present size.
    Size content = contentView_->frame().size;
    float border = borderWidth();
    float top = std::max(border, titleHeight());
    setFrameSize({content.width + 2 * (border + margins_.width), content.height + border + top + 2 * margins_.height});
}

void Box::tile()
{
    if (contentView_)
        contentView_->setFrame(contentRect());
    placeOnScreen();
}

void Box::frameDidChange()
{
    tile();
}

void Box::viewDidMoveToWindow()
{
    placeOnScreen();
}

void Box::placeOnScreen()
{
    host_->place(*this);
}

void Box::updateWidget()
{
    auto* g = static_cast<QGroupBox*>(host_->widget());
    // With NoTitle the widget shows no title even when title_ holds text.
    g->setTitle(titlePosition_ == BoxTitlePosition::NoTitle ? QString() : QString::fromStdString(title_));
    g->setFlat(borderType_ == BorderType::NoBorder || borderType_ == BorderType::LineBorder);
    g->setStyleSheet(borderType_ == BorderType::NoBorder ? "QGroupBox { border: none; }" : QString());
}

} // namespace kit
