#pragma once

#include "runtime/systemclock.h"

#include <QDialog>

class QLabel;

// frmAbout: title, version, the maker's lines and the disclaimer. The main
// window creates it once; a click on the background hides it (Esc does not),
// so the next opening shows it again as it was.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    // versionText is the main window's version caption, such as "Ver 2.10";
    // clock paces the banner's blink.
    AboutBox(const QString &versionText, QWidget *parent = nullptr, Clock &clock = systemClock());

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout(const QString &versionText);
    // Ten times: "FLASH" shown on blue, then hidden on yellow, a quarter second each.
    void blinkFlash();
    void setBackground(const QColor &color);
    bool onBackground(const QPointF &position) const;

    Clock &m_clock;
    QLabel *m_imgLets = nullptr;
    QLabel *m_lblFlash = nullptr;
    bool m_pressedOnBackground = false;
};
