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

void setInputColour(QWidget *input, const QColor &colour)
{
    QPalette palette = input->palette();
    palette.setColor(fieldRole(input), colour);
    input->setPalette(palette);
}

QColor inputColour(const QWidget *input)
{
    return input->palette().color(fieldRole(input));
}
