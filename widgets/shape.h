#pragma once

#include <QColor>
#include <QWidget>

// A drawn rectangle: an optional border, an opaque background and a black
// fill pattern over it. It takes no clicks and no focus, so whatever lies beneath
// it receives them.
class Shape : public QWidget
{
    Q_OBJECT
public:
    explicit Shape(QWidget *parent = nullptr);

    // Background colour; an invalid colour leaves the background transparent.
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &color);

    // Qt::NoBrush is the transparent pattern.
    Qt::BrushStyle fillStyle() const { return m_fillStyle; }
    void setFillStyle(Qt::BrushStyle style);

    // Border width in pixels; 0 draws none.
    void setBorder(const QColor &color, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backColor;
    Qt::BrushStyle m_fillStyle = Qt::NoBrush;
    QColor m_borderColor = Qt::black;
    int m_borderWidth = 0;
};
