#pragma once

#include "mainwindow/erasewindow.h"
#include "widgets/shape.h"

#include <QColor>
#include <QLabel>

// The erase window's block colours and elements, as its tests look at them.
inline const QColor blue(0, 0, 255);
inline const QColor magenta(255, 0, 255);

// shpK<k>: the block itself.
inline Shape *block(EraseWindow &window, int k)
{
    return window.findChild<Shape *>(QStringLiteral("shpK%1").arg(k));
}

// lblKS<k>: the caption over the block, which takes its clicks.
inline QLabel *caption(EraseWindow &window, int k)
{
    return window.findChild<QLabel *>(QStringLiteral("lblKS%1").arg(k));
}
