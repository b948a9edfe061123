/*
 * Parks the keyboard focus on the window during an operation and returns it afterwards. noteFocus
 * records focus changes all along, so that hold can pick a fallback besides the starter; calls to
 * hold and giveBack must pair up, as only the outermost pair acts.
 */
#include "mainwindow/operationfocus.h"

#include <QApplication>
#include <QWidget>

namespace {

bool canTakeFocus(const QWidget *control)
{
    return control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus;
}

} // namespace

OperationFocus::OperationFocus(QWidget *window) : m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { noteFocus(now); });
}

void OperationFocus::noteFocus(QWidget *now)
{
    // Null means the application lost the focus. Skipping the window itself keeps the parking in
    // hold out of the record.
    if (!now || now == m_window || now == m_latest || !m_window->isAncestorOf(now))
        return;
    m_previous = m_latest;
    m_latest = now;
}

void OperationFocus::hold()
{
    if (m_holds++ > 0)
        return;
    m_starter = m_window->focusWidget();
    // If the starter is also the latest entry, the user's earlier control is the one before it.
    m_before = m_starter == m_latest ? m_previous : m_latest;
    if (m_starter)
        m_window->setFocus(Qt::OtherFocusReason);
}

void OperationFocus::giveBack()
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    if (m_window->focusWidget() != m_window)
        return;
    // The QPointers turn null when a control is destroyed, which canTakeFocus rejects.
    for (QWidget *control : {m_starter.data(), m_before.data()}) {
        if (canTakeFocus(control)) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
