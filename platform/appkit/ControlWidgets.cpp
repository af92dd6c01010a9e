#include "appkit/ControlWidgets.h"
#include "appkit/WidgetHost.h"
#include "core/MemoryShortage.h"

#include "appkit/DrawingRoom.h"
#include "appkit/TextFieldCell.h"
#include "core/Formatter.h"
#include "graphics/Font.h"
#include "graphics/Image.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>

#include <algorithm>
#include <string>

namespace kit::detail {

namespace {

QString qtTitle(const std::string& title)
{
    // Qt takes "&" for a mnemonic mark.
    QString t = QString::fromStdString(title);
    t.replace("&", "&&");
    return t;
}

QColor qtColor(const ColorRef& color, QColor fallback)
{
    if (!color)
        return fallback;
    float r, g, b;
    color->getRed(r, g, b);
    return QColor::fromRgbF(r, g, b, color->alphaComponent());
}

Qt::Alignment qtAlignment(TextAlignment a)
{
    switch (a) {
    case TextAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The formatter's partial check, as Qt's line editor asks it. The cell is
// asked each time, so a formatter set later counts too.
class FormatterValidator : public QValidator {
public:
    FormatterValidator(const Cell& cell, QObject* parent) : QValidator(parent), cell_(cell) {}

    State validate(QString& input, int&) const override
    {
        Formatter* f = cell_.formatter();
        if (!f)
            return Acceptable;
        return f->isPartialStringValid(input.toStdString(), nullptr) ? Intermediate : Invalid;
    }

private:
    const Cell& cell_;
};

bool isCheckBox(ButtonType t)
{
    return t == ButtonType::Switch;
}

bool isRadio(ButtonType t)
{
    return t == ButtonType::Radio;
}

// The picture as the button's icon, at its size (one pixel a point); none
// while it is still being rendered.
void showButtonImage(QAbstractButton* b, Image* picture)
{
    const QPixmap pixmap = pixmapOfImage(picture);
    if (pixmap.isNull()) {
        b->setIcon(QIcon());
        return;
    }
    b->setIcon(QIcon(pixmap));
    b->setIconSize(pixmap.size());
}

} // namespace

QPixmap pixmapOfImage(Image* picture)
{
    const ImagePixels* pixels = picture ? picture->cachedPixels() : nullptr;
    if (!pixels || pixels->model != ImagePixels::Model::ARGB32 || !pixels->isValid())
        return {};
    const QImage image(pixels->data, pixels->width, pixels->height, static_cast<qsizetype>(pixels->bytesPerRow),
                       QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image.copy());
}

QAbstractButton* makeButtonWidget(ButtonType type)
{
    const NoThrowCalls calls;
    QWidget* unplaced = WidgetHost::unplacedWidgets();
    QAbstractButton* b;
    if (isCheckBox(type))
        b = new QCheckBox(unplaced);
    else if (isRadio(type))
        b = new QRadioButton(unplaced);
    else
        b = new QPushButton(unplaced);
    // Radio buttons of one matrix exclude each other through the kit, not Qt.
    b->setAutoExclusive(false);
    return b;
}

bool sameButtonWidget(ButtonType a, ButtonType b)
{
    return isCheckBox(a) == isCheckBox(b) && isRadio(a) == isRadio(b);
}

void showButtonCell(QAbstractButton* b, const ButtonCell& c)
{
    b->setText(qtTitle(c.displayedTitle()));
    b->setEnabled(c.isEnabled());
    b->setDown(c.isHighlighted());
    if (auto* box = qobject_cast<QCheckBox*>(b)) {
        box->setTristate(c.allowsMixedState());
        box->setCheckState(c.state() == OnState      ? Qt::Checked
                           : c.state() == MixedState ? Qt::PartiallyChecked
                                                     : Qt::Unchecked);
    } else {
        b->setCheckable(c.togglesState());
        b->setChecked(c.state() != OffState);
    }
    showButtonImage(b, c.displayedImage());
    if (auto* push = qobject_cast<QPushButton*>(b)) {
        push->setFlat(!c.isBordered());
        // Return's button shows it is the default one.
        push->setDefault(c.keyEquivalent() == "\r");
    }
    applyFont(b, c.font());
}

QLineEdit* makeLineEdit(const Cell& cell)
{
    const NoThrowCalls calls;
    auto* edit = new QLineEdit(WidgetHost::unplacedWidgets());
    edit->setValidator(new FormatterValidator(cell, edit));
    return edit;
}

bool showTextCell(QLineEdit* e, const Cell& c)
{
    // Qt's widgets do not survive an allocation they are refused: what they
    // had taken would stay behind.
    if (!roomToDraw(0, 0))
        return false;
    QString text = QString::fromStdString(c.stringValue());
    if (e->text() != text)
        e->setText(text);
    e->setEnabled(c.isEnabled());
    e->setReadOnly(!c.isEditable());
    e->setFrame(c.isBezeled() || c.isBordered());
    e->setAlignment(qtAlignment(c.alignment()));
    QPalette p = e->palette();
    if (auto* t = dynamic_cast<const TextFieldCell*>(&c)) {
        e->setPlaceholderText(QString::fromStdString(t->placeholderString()));
        p.setColor(QPalette::Text, qtColor(t->textColor(), Qt::black));
        p.setColor(QPalette::Base,
                   t->drawsBackground() ? qtColor(t->backgroundColor(), Qt::white) : QColor(Qt::transparent));
    }
    e->setPalette(p);
    applyFont(e, c.font());
    return true;
}

namespace {

QFont qtFont(const Font& font)
{
    QFont qf(QString::fromStdString(font.familyName()));
    qf.setPixelSize(std::max(1, static_cast<int>(font.pointSize() + 0.5f)));
    if (font.traits() & 0x2)
        qf.setBold(true);
    if (font.traits() & 0x1)
        qf.setItalic(true);
    return qf;
}

// Qt only borrows the letters it measures: a measure refused memory
// unwinds through Qt code that cannot free what it holds, and a string of
// Qt's own it had taken a share of would stay behind for good.
float advanceOf(const QFont& font, const QString& text)
{
    const std::u16string letters(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    const QString borrowed = QString::fromRawData(reinterpret_cast<const QChar*>(letters.data()), text.size());
    return float(QFontMetricsF(font).horizontalAdvance(borrowed));
}

} // namespace

float buttonTitleWidth(const std::string& title, const Font* font)
{
    if (!QGuiApplication::instance())
        return 0;
    const QFont qf = font ? qtFont(*font) : QGuiApplication::font();
    return advanceOf(qf, qtTitle(title));
}

float lineTextWidth(const std::string& text, const Font* font, const QWidget& widget)
{
    const QFont qf = font ? qtFont(*font) : widget.font();
    return advanceOf(qf, QString::fromStdString(text));
}

void applyFont(QWidget* widget, const Font* font)
{
    if (!font)
        return;
    widget->setFont(qtFont(*font));
}

} // namespace kit::detail
