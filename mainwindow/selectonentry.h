#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;

// SelAll for the short entry boxes: whenever a box gets the focus its whole
// text is selected, so that typing replaces it. That holds for a click too:
// the box's own mouse press moves the caret and drops the selection that the
// focus made, so a click that brought the focus selects the whole text again
// as the button comes up. A drag across the text keeps what it selected, and a
// click into a box that already has the focus places the caret as usual.
class SelectOnEntry : public QObject
{
public:
    explicit SelectOnEntry(QObject *parent = nullptr) : QObject(parent) {}

    void watch(QLineEdit *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The box that the pending mouse press gave the focus to.
    QPointer<QLineEdit> m_clickedInto;
};
