#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The windows are laid out in twips (1/1440 inch) at 12 twips to a pixel.
inline constexpr int twipsPerPixel = 12;

// A length in twips as whole pixels, to the nearest pixel.
constexpr int twipsToPixels(int twips)
{
    return (twips + (twips >= 0 ? twipsPerPixel / 2 : -twipsPerPixel / 2)) / twipsPerPixel;
}

// Left, top, width and height in twips as a rectangle in pixels.
QRect twipsRect(int left, int top, int width, int height);

// Gives a new control its name and its place in pixels; returns it.
template<typename Control>
Control *placed(Control *control, const QString &name, const QRect &geometry)
{
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

// The plain sans-serif of the layouts: the boxes were drawn for Arial's
// widths (Liberation Sans stands in for it on Linux); wider faces get cut off.
inline const QString layoutSansSerif = QStringLiteral("Arial");

// A font of the layout. The layouts were drawn at 12 twips to a pixel, that
// is 120 pixels to the inch, so a point there is 120/72 pixels; fonts sized
// that way keep their texts within the boxes drawn for them.
QFont layoutFont(const QString &family, double points, bool bold = false, bool italic = false);

// Where a window of outer size `outer` goes in `area`: centred, but never with
// its left or top edge beyond the area's, so that a window larger than the
// area (a large font setting) keeps its title bar and left edge reachable.
QPoint centredPosition(const QRect &area, const QSize &outer);

// Moves the window so that its outer size is centred in the available area
// of its screen (without the panels), by centredPosition.
void CenterForm(QWidget &frm);
