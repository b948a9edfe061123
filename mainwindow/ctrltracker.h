#pragma once

#include <QObject>

// CtrlDown: whether the Ctrl key is held, as the window sees it. Watches every
// key event of the application before the focused control gets it, and the
// modifiers that come with a mouse press, so a click made with Ctrl held is
// seen as such even when Ctrl went down while another program had the focus.
class CtrlTracker : public QObject
{
    Q_OBJECT
public:
    explicit CtrlTracker(QObject *parent = nullptr);

    bool CtrlDown() const { return m_down; }
    // The Load and Read commands clear it once they have acted on it.
    void clear() { m_down = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_down = false;
};
