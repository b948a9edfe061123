#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as fits, with an ellipsis
// in the middle and three quarters of the room for the ending: port names share their
// beginning ("usb-FTDI_Quad_RS232-HS-if00-port0"), and their ending tells
// them apart. text() is the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // What the label shows at its width now.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
