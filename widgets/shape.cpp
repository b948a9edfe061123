/*
 * Paints a rectangle from the colours, pattern and border width it holds. Each setter stores its
 * value and calls update(), which only schedules a repaint, so several changes in a row can share
 * one. paintEvent draws background, pattern and border in that order, each over the last.
 */
#include "widgets/shape.h"

#include <QPainter>

Shape::Shape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Shape::setBackColor(const QColor &color)
{
    m_backColor = color;
    update();
}

void Shape::setFillStyle(Qt::BrushStyle style)
{
    m_fillStyle = style;
    update();
}

void Shape::setBorder(const QColor &color, int width)
{
    m_borderColor = color;
    m_borderWidth = width;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    if (m_backColor.isValid())
        painter.fillRect(area, m_backColor);
    if (m_fillStyle != Qt::NoBrush)
        painter.fillRect(area, QBrush(Qt::black, m_fillStyle));
    if (m_borderWidth > 0) {
        // The border lies inside the rectangle, as wide as asked.
        const int w = m_borderWidth;
        painter.fillRect(0, 0, area.width(), w, m_borderColor);
        // With height 20 and width 2 this strip covers rows 18 and 19.
        painter.fillRect(0, area.height() - w, area.width(), w, m_borderColor);
        painter.fillRect(0, 0, w, area.height(), m_borderColor);
        painter.fillRect(area.width() - w, 0, w, area.height(), m_borderColor);
    }
}
