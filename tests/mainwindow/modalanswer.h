#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Answers the next modal box that appears (a QMessageBox, an input box or a
// file dialog) from a timer, as a user would, and keeps what it showed.
class ModalAnswer : public QObject
{
public:
    // act receives the box once it is the active modal widget.
    explicit ModalAnswer(std::function<void(QWidget *)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            m_timer.stop();
            if (auto *message = qobject_cast<QMessageBox *>(box)) {
                title = message->windowTitle();
                text = message->text();
                icon = message->icon();
                buttons = message->standardButtons();
            }
            seen = true;
            m_act(box);
        });
        m_timer.start();
    }

    // Presses one button of a message box: ModalAnswer ok(ModalAnswer::press(QMessageBox::Ok)).
    static std::function<void(QWidget *)> press(QMessageBox::StandardButton button)
    {
        return [button](QWidget *box) { static_cast<QMessageBox *>(box)->button(button)->click(); };
    }

    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

private:
    std::function<void(QWidget *)> m_act;
    QTimer m_timer;
};
