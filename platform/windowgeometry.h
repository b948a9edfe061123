#pragma once

#include <QRect>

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

// Moves the window so that its outer size is centred on its screen.
void CenterForm(QWidget &frm);
