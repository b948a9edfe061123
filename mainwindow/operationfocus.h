#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The keyboard focus while the commands are disabled for an operation.
// Disabling the focused button would hand the focus on to the next enabled
// control in tab order: the boot vector box, its text selected for a stray
// key to replace. Instead the window itself holds the focus meanwhile, and
// afterwards it goes back to the control that started the operation or, when
// that cannot take it now, to the one the user had before. A focus that the
// user moved meanwhile stays where it is.
class OperationFocus : public QObject
{
public:
    explicit OperationFocus(QWidget *window);

    // Before the commands are disabled; a hold within a hold changes nothing.
    void hold();
    // Once they are enabled again.
    void giveBack();

private:
    void noteFocus(QWidget *now);

    QWidget *m_window;
    int m_holds = 0;
    QPointer<QWidget> m_starter;
    QPointer<QWidget> m_before;
    // The last two controls of the window that had the focus, the latest first.
    QPointer<QWidget> m_latest;
    QPointer<QWidget> m_previous;
};
