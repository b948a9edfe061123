#include "mainwindow/windowfeedback.h"

#include "base/devicetext.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(Feedback::Icon icon)
{
    switch (icon) {
    case Feedback::Icon::Exclamation:
        return QMessageBox::Warning;
    case Feedback::Icon::Information:
        return QMessageBox::Information;
    case Feedback::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

WindowFeedback::WindowFeedback(QWidget *window, QLineEdit *statusLine, QLineEdit *oscillatorBox,
                               std::function<void(bool)> setCommandsEnabled)
    : m_window(window), m_statusLine(statusLine), m_oscillatorBox(oscillatorBox),
      m_setCommandsEnabled(std::move(setCommandsEnabled))
{
    // The line keeps its size; a text longer than it can always be read whole
    // in its tooltip.
    m_statusLine->setToolTip(m_statusLine->text());
    QObject::connect(m_statusLine, &QLineEdit::textChanged, m_statusLine, &QWidget::setToolTip);
}

void WindowFeedback::status(const QString &text)
{
    // One line: the line end of an answer that a text carries is not shown.
    const QString shown = withoutEscapedLineEnd(text);
    // A transfer repeats its text for every line; repainting the same text
    // would cost a wake-up of the window for nothing.
    if (m_statusLine->text() == shown)
        return;
    m_statusLine->setText(shown);
    m_statusLine->setCursorPosition(0);
}

void WindowFeedback::beep()
{
    QApplication::beep();
}

void WindowFeedback::notice(const QString &title, const QString &text, Icon icon)
{
    if (m_silent)
        return;
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, m_window);
    box.exec();
}

bool WindowFeedback::confirm(const QString &title, const QString &text)
{
    if (m_silent)
        return false;
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, m_window);
    return box.exec() == QMessageBox::Yes;
}

void WindowFeedback::setCommandsEnabled(bool enabled)
{
    m_setCommandsEnabled(enabled);
}

// Also from the erase window: the box then takes the caret once the main
// window is active again.
void WindowFeedback::oscillatorNeeded()
{
    m_oscillatorBox->setFocus(Qt::OtherFocusReason);
}
