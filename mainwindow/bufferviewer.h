#pragma once

#include "base/databuffer.h"
#include "formats/bufferview.h"

#include <QObject>

struct FrmProgControls;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

// The "Data Buffer" frame: a page of the buffer in txtBuffer, moved by the
// scroll bar VScroll1, the yellow address box txtAddr while the scroll box is
// dragged, and the view mode button cmdHexAscii, whose caption is the mode.
class BufferViewer : public QObject
{
    Q_OBJECT
public:
    BufferViewer(const FrmProgControls &controls, const DataBuffer &buffer);

    // Redraws the page in the current mode from ViewTop.
    void ShowBuffer();
    // Part selection: the scroll range of the part, and the page back at 0000h.
    void setChipEnd(int ChipEnd);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BufferView::Mode mode() const;
    void toggleMode();
    void scrolled(int value);
    void dragged(int value);

    const DataBuffer &m_buffer;
    QPlainTextEdit *m_page;
    QScrollBar *m_scroll;
    QLineEdit *m_address;
    QPushButton *m_modeButton;
    int m_viewTop = 0;
    int m_chipEnd = 0xFFFF;
};
