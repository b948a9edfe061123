/*
 * Turns scroll bar positions into a top address and draws the page from it. A changed value runs
 * scrolled(), which stores m_viewTop and calls ShowBuffer(); dragged() only updates the address
 * box; the mode button changes the line step and redraws. The buffer is held by reference and read
 * at each draw, so it must outlive the viewer, and whoever changes it has to call ShowBuffer().
 */
#include "mainwindow/bufferviewer.h"

#include "mainwindow/frmprogcontrols.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

using BufferView::Mode;

BufferViewer::BufferViewer(const FrmProgControls &controls, const DataBuffer &buffer)
    : m_buffer(buffer), m_page(controls.txtBuffer), m_scroll(controls.VScroll1),
      m_address(controls.txtAddr), m_modeButton(controls.cmdHexAscii)
{
    connect(m_modeButton, &QPushButton::clicked, this, &BufferViewer::toggleMode);
    connect(m_scroll, &QScrollBar::valueChanged, this, &BufferViewer::scrolled);
    connect(m_scroll, &QScrollBar::sliderMoved, this, &BufferViewer::dragged);
    // Covers a drag let go at its old value, where no valueChanged arrives to hide the box.
    connect(m_scroll, &QScrollBar::sliderReleased, m_address, &QWidget::hide);
    m_scroll->installEventFilter(this);
}

Mode BufferViewer::mode() const
{
    // The caption names the view a click leads to, so the ASCII caption means the page is in hex
    // now.
    return m_modeButton->text() == BufferView::showAsciiCaption ? Mode::Hex : Mode::Ascii;
}

void BufferViewer::ShowBuffer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The page is built with CR LF line ends; the text box breaks lines at LF.
    QString page = ::ShowBuffer(m_buffer, m_viewTop, mode(), m_chipEnd);
    page.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_page->setPlainText(page);
    QApplication::restoreOverrideCursor();
}

void BufferViewer::setChipEnd(int ChipEnd)
{
    // Stored first: changing the limits can clamp the value, and the valueChanged signal then
    // redraws through scrolled() with m_chipEnd.
    m_chipEnd = ChipEnd;
    // The maximum follows 8-byte lines whatever the mode; the steps stay.
    m_scroll->setMinimum(-BufferView::scrollOffset);
    m_scroll->setMaximum(BufferView::scrollMaximum(ChipEnd, Mode::Hex));
    m_scroll->setValue(-BufferView::scrollOffset);
}

void BufferViewer::toggleMode()
{
    const Mode next = mode() == Mode::Hex ? Mode::Ascii : Mode::Hex;
    // The caption changes before the maximum, because a clamped value runs scrolled(), which reads
    // mode() for its line step.
    m_modeButton->setText(next == Mode::Hex ? BufferView::showAsciiCaption
                                            : BufferView::showHexCaption);
    m_scroll->setPageStep(BufferView::pageStep(next));
    m_scroll->setSingleStep(BufferView::lineStep(next));
    m_scroll->setMaximum(BufferView::scrollMaximum(m_chipEnd, next));
    ShowBuffer();
}

void BufferViewer::scrolled(int value)
{
    m_address->hide();
    m_viewTop = BufferView::viewTopForValue(value, BufferView::lineStep(mode()));
    ShowBuffer();
}

// While the scroll box moves, the page stays and the box tells where it will start.
void BufferViewer::dragged(int value)
{
    const int top = BufferView::viewTopForValue(value, BufferView::lineStep(mode()));
    m_address->setText(BufferView::dragAddressText(top));
    m_address->show();
}

bool BufferViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && event->type() == QEvent::FocusOut)
        m_address->hide();
    return QObject::eventFilter(watched, event);
}
