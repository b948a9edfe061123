#include "widgets/windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

QFont layoutFont(const QString &family, double points, bool bold, bool italic)
{
    constexpr double pixelsPerInch = 1440.0 / twipsPerPixel;
    QFont font(family);
    font.setPixelSize(qRound(points * pixelsPerInch / 72.0));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QPoint centredPosition(const QRect &area, const QSize &outer)
{
    return {std::max(area.left(), area.left() + area.width() / 2 - outer.width() / 2),
            std::max(area.top(), area.top() + area.height() / 2 - outer.height() / 2)};
}

void CenterForm(QWidget &frm)
{
    const QScreen *screen = frm.screen() ? frm.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() places the outer frame, so the frame is what ends up centred.
    frm.move(centredPosition(screen->availableGeometry(), frm.frameGeometry().size()));
}
