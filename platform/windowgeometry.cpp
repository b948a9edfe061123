#include "platform/windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

QFont layoutFont(const QString &family, double points, bool bold, bool italic)
{
    constexpr double pixelsPerInch = 1440.0 / twipsPerPixel;
    QFont font(family);
    // 10 points give 10 * 120 / 72 = 16.67, rounded to 17 pixels.
    font.setPixelSize(qRound(points * pixelsPerInch / 72.0));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void CenterForm(QWidget &frm)
{
    const QScreen *screen = frm.screen() ? frm.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = frm.frameGeometry().size();
    // move() places the outer frame, so the frame is what ends up centred.
    frm.move(area.left() + area.width() / 2 - outer.width() / 2,
             area.top() + area.height() / 2 - outer.height() / 2);
}
