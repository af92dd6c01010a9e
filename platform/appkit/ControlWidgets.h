#pragma once

#include "appkit/ButtonCell.h"

#include <string>

class QAbstractButton;
class QFont;
class QLineEdit;
class QPixmap;
class QWidget;

namespace kit {
class Font;
class Image;
class TextFieldCell;
}

namespace kit::detail {

// The Qt widgets that show button and text cells, shared by the single-cell
// controls and the matrices: one way to make them, one way to show a cell.
QAbstractButton* makeButtonWidget(ButtonType type);
// Whether a button of the type needs another kind of widget than one of the other.
bool sameButtonWidget(ButtonType a, ButtonType b);
void showButtonCell(QAbstractButton* button, const ButtonCell& cell);
QLineEdit* makeLineEdit(const Cell& cell);
// False when memory was too short to show it now: the caller shows it again
// at its next drawing.
bool showTextCell(QLineEdit* edit, const Cell& cell);
// The picture's rendered pixels, one a point; null while it is not rendered.
QPixmap pixmapOfImage(Image* picture);
// A kit font as Qt's (points as pixels, as the window's image counts them).
void applyFont(QWidget* widget, const Font* font);
// The width a button widget gives its title in the font (nil: the widgets'
// own); 0 without a running application.
float buttonTitleWidth(const std::string& title, const Font* font);
// The advance of a line of text as the widget draws it: in the font given,
// else in the widget's own.
float lineTextWidth(const std::string& text, const Font* font, const QWidget& widget);

} // namespace kit::detail
