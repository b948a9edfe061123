#include "mainwindow/selectonentry.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Selection start 0, length 20: more than any of these boxes holds.
void SelAll(QLineEdit *WhichB)
{
    WhichB->setSelection(0, 20);
}

} // namespace

void SelectOnEntry::watch(QLineEdit *box)
{
    box->installEventFilter(this);
}

bool SelectOnEntry::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        SelAll(box);
        // The press that gave the focus reaches the box after this.
        m_clickedInto = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason
            ? box
            : nullptr;
        break;
    case QEvent::FocusOut:
        if (m_clickedInto == box)
            m_clickedInto = nullptr;
        break;
    case QEvent::MouseButtonRelease:
        if (m_clickedInto != box)
            break;
        m_clickedInto = nullptr;
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !box->hasSelectedText())
            SelAll(box);
        break;
    default:
        break;
    }
    return false;
}
