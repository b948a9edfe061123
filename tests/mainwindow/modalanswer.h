#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Answers the next modal box that appears, from a timer, as a user would, and
// keeps what a message box showed. One kind answers message boxes by pressing
// a button, the other any other dialog (input box, file dialog, window) by
// acting on it, so that both can wait side by side.
class ModalAnswer : public QObject
{
public:
    // Presses button on the next message box.
    explicit ModalAnswer(QMessageBox::StandardButton button)
        : ModalAnswer(true, [button](QWidget *box) {
              static_cast<QMessageBox *>(box)->button(button)->click();
          })
    {
    }

    // Hands the next dialog that is not a message box to act.
    explicit ModalAnswer(std::function<void(QWidget *)> act) : ModalAnswer(false, std::move(act)) {}

    // Runs while the box is open, just before it is answered.
    std::function<void()> whileOpen;

    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

private:
    ModalAnswer(bool messageBox, std::function<void(QWidget *)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, messageBox] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            auto *message = qobject_cast<QMessageBox *>(box);
            if (bool(message) != messageBox)
                return;
            // Acts one tick after the box appeared, once its own event loop runs.
            if (m_candidate != box) {
                m_candidate = box;
                return;
            }
            m_timer.stop();
            seen = true;
            title = box->windowTitle();
            if (message) {
                text = message->text();
                icon = message->icon();
                buttons = message->standardButtons();
            }
            if (whileOpen)
                whileOpen();
            m_act(box);
        });
        m_timer.start();
    }

    std::function<void(QWidget *)> m_act;
    QTimer m_timer;
    QWidget *m_candidate = nullptr;
};
