#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The colours of the main window. Inputs are yellow while they still need a
// value, white once it is accepted, red when the port failed to open.
namespace KelvraColour {
inline const QColor blue{0, 0, 255};
inline const QColor yellow{255, 255, 0};
inline const QColor lightGrey{192, 192, 192};
inline const QColor darkGrey{64, 64, 64};
inline const QColor white{255, 255, 255};
inline const QColor red{255, 0, 0};
} // namespace KelvraColour

// One colour of a widget's palette, in every colour group.
void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);

// The background of a text box or a drop-down list, in the palette role that
// the widget paints its field with.
void setInputColour(QWidget *input, const QColor &colour);
QColor inputColour(const QWidget *input);
