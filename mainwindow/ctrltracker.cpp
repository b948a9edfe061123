/*
 * Keeps one flag from the modifiers of key and mouse press events, seen through an
 * application-wide filter that passes them all on. The application object must exist before a
 * tracker is constructed.
 */
#include "mainwindow/ctrltracker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CtrlTracker::CtrlTracker(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool CtrlTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        m_down = static_cast<QKeyEvent *>(event)->modifiers().testFlag(Qt::ControlModifier);
        break;
    case QEvent::KeyRelease:
        // Releasing another key while Ctrl is held leaves the flag as it is.
        if (!static_cast<QKeyEvent *>(event)->modifiers().testFlag(Qt::ControlModifier))
            m_down = false;
        break;
    case QEvent::MouseButtonPress:
        m_down = static_cast<QMouseEvent *>(event)->modifiers().testFlag(Qt::ControlModifier);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
