/*
 * Paints a sign for each board state, in the colour the tile's text has on that state's
 * background. The setters only store a value and ask for a repaint; paintEvent() takes its lengths
 * from the widget's size, so pen and sign scale together.
 */
#include "station/stateicon.h"

#include <QPainter>
#include <QPainterPath>

StateIcon::StateIcon(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StateIcon::setState(BoardState state)
{
    m_state = state;
    update();
}

void StateIcon::setSide(int side)
{
    m_side = side;
    // Makes the layout ask sizeHint() again, which the Fixed policy turns into the widget's size.
    updateGeometry();
    update();
}

QSize StateIcon::sizeHint() const
{
    return {m_side, m_side};
}

void StateIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal pen = side / 10;
    // Half the pen lies outside the line it draws, hence the inset: at side 50 the pen is 5 and
    // the box runs from 2.5 to 47.5.
    const QRectF box(pen / 2, pen / 2, side - pen, side - pen);
    painter.setPen(QPen(boardStateForeground(m_state), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };

    switch (m_state) {
    case BoardState::Stopped:
        painter.drawRect(QRectF(at(0.2, 0.2), at(0.8, 0.8)));
        break;
    case BoardState::Waiting: {
        QPainterPath glass;
        glass.moveTo(at(0.2, 0.05));
        glass.lineTo(at(0.8, 0.05));
        glass.lineTo(at(0.2, 0.95));
        glass.lineTo(at(0.8, 0.95));
        glass.closeSubpath();
        painter.drawPath(glass);
        break;
    }
    case BoardState::Empty: {
        // The outline of the board that is not there.
        QPen dashed = painter.pen();
        dashed.setStyle(Qt::DashLine);
        // Round caps would lengthen each dash at both ends and narrow the gaps.
        dashed.setCapStyle(Qt::FlatCap);
        painter.setPen(dashed);
        painter.drawRoundedRect(QRectF(at(0.1, 0.2), at(0.9, 0.8)), pen, pen);
        break;
    }
    case BoardState::Working:
        // Angles are in sixteenths of a degree, counterclockwise from three o'clock: this runs
        // clockwise from the top and leaves the upper left quarter open.
        painter.drawArc(box, 90 * 16, -270 * 16);
        break;
    case BoardState::Passed:
        painter.drawEllipse(box);
        painter.drawPolyline(QList<QPointF>{at(0.27, 0.52), at(0.44, 0.69), at(0.74, 0.33)});
        break;
    case BoardState::NoAnswer: {
        painter.drawEllipse(box);
        QPainterPath question;
        question.moveTo(at(0.36, 0.38));
        // Whole degrees here: clockwise from the circle's left over the top to its lowest point,
        // (0.5, 0.5), where the stem starts.
        question.arcTo(QRectF(at(0.36, 0.22), at(0.64, 0.50)), 180, -270);
        question.lineTo(at(0.5, 0.62));
        painter.drawPath(question);
        painter.drawPoint(at(0.5, 0.78));
        break;
    }
    case BoardState::Off:
        // Leaves 60 degrees open at the top, for the stroke drawn next.
        painter.drawArc(QRectF(at(0.15, 0.2), at(0.85, 0.9)), 60 * 16, -300 * 16);
        painter.drawLine(at(0.5, 0.1), at(0.5, 0.5));
        break;
    case BoardState::Failed:
        painter.drawEllipse(box);
        painter.drawLine(at(0.32, 0.32), at(0.68, 0.68));
        painter.drawLine(at(0.68, 0.32), at(0.32, 0.68));
        break;
    }
}
