/*
 * Reads and changes single palette colours of a widget; for inputs, setting and reading go through
 * the same role choice, so they agree.
 */
#include "mainwindow/inputcolour.h"

#include <QComboBox>
#include <QWidget>

namespace {

// A drop-down list without typing paints its field as a button.
QPalette::ColorRole fieldRole(const QWidget *input)
{
    return qobject_cast<const QComboBox *>(input) ? QPalette::Button : QPalette::Base;
}

} // namespace

void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    // Works on a copy, so the widget's other roles keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void setInputColour(QWidget *input, const QColor &colour)
{
    setColour(input, fieldRole(input), colour);
}

QColor inputColour(const QWidget *input)
{
    return input->palette().color(fieldRole(input));
}
