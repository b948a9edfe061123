/*
 * Draws a part's flash blocks as a clickable map and lets the erase sequence read the marks and
 * show its progress there. The fill pattern of a block's shape is the mark itself, with no
 * separate list beside it, and the shape's colour tells how far its erase has come. The
 * constructor builds every block, then hides those the part lacks. ERASE! hands the window to
 * runEraseSequence as its EraseBlockView; until that returns, m_erasing keeps clicks from changing
 * the marks or starting a second run.
 */
#include "mainwindow/erasewindow.h"

#include "protocol/seriallink.h"
#include "widgets/shape.h"
#include "widgets/windowgeometry.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

const QColor blockBlue(0, 0, 255);
const QColor erasedYellow(255, 255, 0);
const QColor eraseButtonGrey(0xC0, 0xC0, 0xC0);
// SelBlock, isMarked and the legend share this pattern, so a change here keeps them in step.
constexpr Qt::BrushStyle markedPattern = Qt::DiagCrossPattern;
constexpr int blockBorderWidth = 2;
constexpr int blinkMilliseconds = 250;

// Where each block's elements sit in frmBlocks, in twips: left, top, width, height.
struct BlockPlacement
{
    // The rows of blockPlacements fill these by position, so a change of order here must be made
    // in every row too.
    QRect shpK, lblKS, lblK, shpKS;
};

// The row index is the block number, and positions are relative to frmBlocks. Neighbouring blocks
// overlap by 12 to 24 twips, so their borders meet: block 0 ends at 360 + 324 = 684 and block 1
// starts at 660.
const std::array<BlockPlacement, eraseBlockCount> blockPlacements{{
    {twipsRect(300, 360, 552, 324), twipsRect(300, 360, 552, 312),
     twipsRect(900, 540, 432, 192), twipsRect(360, 360, 504, 312)},
    {twipsRect(300, 660, 552, 324), twipsRect(300, 660, 576, 312),
     twipsRect(900, 840, 432, 192), twipsRect(360, 660, 504, 312)},
    {twipsRect(300, 960, 552, 648), twipsRect(300, 960, 576, 672),
     twipsRect(900, 1440, 432, 192), twipsRect(360, 900, 504, 720)},
    {twipsRect(300, 1596, 552, 648), twipsRect(300, 1620, 552, 612),
     twipsRect(900, 2100, 432, 192), twipsRect(360, 1560, 504, 720)},
    {twipsRect(300, 2220, 552, 648), twipsRect(300, 2220, 552, 672),
     twipsRect(900, 2700, 432, 192), twipsRect(360, 2160, 504, 720)},
}};

QString elementName(const char *array, int block)
{
    return QLatin1String(array) + QString::number(block);
}

// The parent widget owns the shape; the pointers kept in m_blocks delete nothing.
Shape *blueBlock(QWidget *parent)
{
    auto *block = new Shape(parent);
    block->setBackColor(blockBlue);
    block->setBorder(Qt::black, blockBorderWidth);
    return block;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    return placed(new QLabel(text, parent), QLatin1String(name), geometry);
}

} // namespace

// The part record is copied, but the context is held by reference and must outlive the window.
EraseWindow::EraseWindow(const ChipRecord &part, DeviceContext &context, QWidget *parent)
    : QDialog(parent), m_part(part), m_context(context)
{
    setObjectName(QStringLiteral("frmErase"));
    setWindowTitle(QStringLiteral("Block Erase Selection"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(3816), twipsToPixels(4188));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(blinkMilliseconds);
    // The slots are connected by hand. Their names also fit Qt's on_<object>_<signal> pattern, so
    // adding a call to connectSlotsByName would make each of them run twice per signal.
    connect(m_timer, &QTimer::timeout, this, &EraseWindow::on_Timer1_timeout);

    // Must come before DisBlocks, which uses the element pointers that are set here.
    buildLayout();

    // The window loads: centred, no abort pending, the part's own blocks.
    CenterForm(*this);
    m_context.link.AbortRequest = false;
    DisBlocks();
}

void EraseWindow::buildLayout()
{
    QLabel *title = label(this, "Label1", QStringLiteral("Available Blocks On Chip"),
                          twipsRect(720, 60, 2232, 252));
    title->setFont(layoutFont(layoutSansSerif, 9.6));
    label(this, "lblInfo", QStringLiteral("Click Blocks to Erase"), twipsRect(360, 360, 2112, 192));

    auto *frame = placed(new QGroupBox(m_part.Number, this), QStringLiteral("frmBlocks"),
                         twipsRect(480, 600, 1512, 3072));
    buildBlockMap(frame);

    connect(addButton("cmdSelAll", QStringLiteral("Select All"), twipsRect(2280, 720, 1152, 372)),
            &QPushButton::clicked, this, &EraseWindow::on_cmdSelAll_clicked);
    connect(addButton("cmdDesAll", QStringLiteral("Deselect All"), twipsRect(2280, 1200, 1152, 372)),
            &QPushButton::clicked, this, &EraseWindow::on_cmdDesAll_clicked);
    QPushButton *erase = addButton("cmdErase", QStringLiteral("ERASE!"), twipsRect(2280, 2040, 1152, 372));
    QPalette grey = erase->palette();
    grey.setColor(QPalette::Button, eraseButtonGrey);
    erase->setPalette(grey);
    connect(erase, &QPushButton::clicked, this, &EraseWindow::on_cmdErase_clicked);
    connect(addButton("cmdClose", QStringLiteral("Close"), twipsRect(2280, 3240, 1152, 372)),
            &QPushButton::clicked, this, &QWidget::close);

    // The legend: a marked block in small.
    Shape *legend = placed(blueBlock(this), QStringLiteral("Shape1"), twipsRect(300, 3780, 372, 264));
    legend->setFillStyle(markedPattern);
    label(this, "Label7", QStringLiteral("=Block Selected"), twipsRect(780, 3840, 1392, 192));
}

void EraseWindow::buildBlockMap(QWidget *frame)
{
    // Created bottom layer first: the shadows, the blocks over them, the
    // captions over the blocks.
    for (int k = 0; k < eraseBlockCount; ++k) {
        // The shadows need a loop of their own: shadow 1 starts at 660, above the lower edge of
        // block 0 at 684, and would cover part of it if it were created after that block. To the
        // right each shadow shows by 12 twips (360 + 504 against 300 + 552).
        Shape *shadow = placed(new Shape(frame), elementName("shpKS", k), blockPlacements[k].shpKS);
        shadow->setBackColor(Qt::black);
        m_blocks[k].shpKS = shadow;
    }
    for (int k = 0; k < eraseBlockCount; ++k)
        m_blocks[k].shpK = placed(blueBlock(frame), elementName("shpK", k), blockPlacements[k].shpK);
    const QFont captionFont = layoutFont(layoutSansSerif, 7.8, true);
    for (const EraseBlock &block : eraseBlocks()) {
        // The block's own number picks the elements, not its place in the list.
        const int k = block.number;
        m_blocks[k].lblK = placed(new QLabel(block.endCaption, frame), elementName("lblK", k),
                                  blockPlacements[k].lblK);

        QLabel *caption = placed(new QLabel(block.caption, frame), elementName("lblKS", k),
                                 blockPlacements[k].lblKS);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(captionFont);
        // The transparent background lets the block's colour and pattern show through the caption.
        caption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        caption->installEventFilter(this);
        m_blocks[k].lblKS = caption;
    }
}

QPushButton *EraseWindow::addButton(const char *name, const QString &text, const QRect &geometry)
{
    return placed(new QPushButton(text, this), QLatin1String(name), geometry);
}

void EraseWindow::DisBlocks()
{
    // Used as a count from block 0 upwards, so the blocks shown have no gaps between them.
    const int shown = eraseBlocksForSize(m_part.Size);
    for (int k = 0; k < eraseBlockCount; ++k) {
        const BlockElements &block = m_blocks[k];
        for (QWidget *element : std::initializer_list<QWidget *>{block.shpK, block.lblKS, block.lblK, block.shpKS})
            element->setVisible(k < shown);
    }
}

void EraseWindow::SelBlock(int Index)
{
    // An index outside the array makes at() throw std::out_of_range.
    m_blocks.at(Index).shpK->setFillStyle(markedPattern);
}

void EraseWindow::DeSelBlock(int Index)
{
    m_blocks.at(Index).shpK->setFillStyle(Qt::NoBrush);
}

void EraseWindow::toggleBlock(int block)
{
    if (m_blocks[block].shpK->fillStyle() == Qt::NoBrush)
        SelBlock(block);
    else
        DeSelBlock(block);
}

bool EraseWindow::isMarked(int block) const
{
    return m_blocks.at(block).shpK->fillStyle() == markedPattern;
}

// The block number is not checked here, and the timer slot indexes with it unchecked, so it must
// be 0 to 4. The first colour change comes one interval, 250 ms, after the start.
void EraseWindow::startBlinking(int block)
{
    ErasingBlock = block;
    m_timer->start();
}

void EraseWindow::stopBlinking()
{
    // The colour stays as the last tick left it.
    m_timer->stop();
}

// Changes the colour only, so the block stays marked. Blinking has to be stopped first, or the
// next tick would invert this colour too.
void EraseWindow::showErased(int block)
{
    m_blocks.at(block).shpK->setBackColor(erasedYellow);
}

// When the sequence calls this, on_cmdErase_clicked still has work to do on the window afterwards,
// so closing must not destroy it at once.
void EraseWindow::closeWindow()
{
    close();
}

void EraseWindow::on_cmdSelAll_clicked()
{
    // Hidden blocks are marked as well, so isMarked can be true for a block the part does not
    // have.
    for (int k = 0; k < eraseBlockCount; ++k)
        SelBlock(k);
}

void EraseWindow::on_cmdDesAll_clicked()
{
    for (int k = 0; k < eraseBlockCount; ++k)
        DeSelBlock(k);
}

void EraseWindow::on_cmdErase_clicked()
{
    if (m_erasing)
        return;
    // Set before the sequence starts and put back on leaving the function, even by an exception.
    const QScopedValueRollback erasing(m_erasing, true);
    setSelectionEnabled(false);
    runEraseSequence(m_context, *this);
    setSelectionEnabled(true);
}

void EraseWindow::setSelectionEnabled(bool enabled)
{
    // The buttons are found by object name: renaming one in buildLayout without changing it here
    // would give a null pointer, which the loop below dereferences.
    const QList<QPushButton *> buttons = {findChild<QPushButton *>(QStringLiteral("cmdSelAll")),
                                          findChild<QPushButton *>(QStringLiteral("cmdDesAll")),
                                          findChild<QPushButton *>(QStringLiteral("cmdErase"))};
    // Disabling the focused button would pass the focus to Close, for a
    // stray Space to end the window; the window holds it meanwhile (Esc still
    // reaches it).
    if (!enabled && buttons.contains(focusWidget()))
        setFocus(Qt::OtherFocusReason);
    for (QPushButton *button : buttons)
        button->setEnabled(enabled);
}

void EraseWindow::on_Timer1_timeout()
{
    // Inverting the red component alternates blue and magenta.
    Shape *block = m_blocks[ErasingBlock].shpK;
    // Red goes from 0 to 255 and back at the next tick. A block already yellow from an earlier
    // erase alternates with green instead.
    QColor color = block->backColor();
    color.setRed(color.red() ^ 0xFF);
    block->setBackColor(color);
}

void EraseWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc gives up the pending read of an erase; it does not close the window.
    if (event->key() == Qt::Key_Escape) {
        // ReadPort clears the flag when it gives up. If no read is waiting, the flag stays set and
        // the next read returns empty text at once. Returning before QDialog's handler matters, as
        // that one rejects the dialog on Esc.
        m_context.link.AbortRequest = true;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool EraseWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a block's caption (which covers the block) toggles the block.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        for (int k = 0; k < eraseBlockCount; ++k) {
            QLabel *caption = m_blocks[k].lblKS;
            // The position is relative to the caption, so a press that is dragged off it before
            // the release does not count as a click.
            if (watched == caption && mouse->button() == Qt::LeftButton
                && caption->rect().contains(mouse->position().toPoint())) {
                // The captions stay enabled during an erase, unlike the buttons, so the flag is
                // checked here; the click is swallowed either way.
                if (!m_erasing)
                    toggleBlock(k);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
