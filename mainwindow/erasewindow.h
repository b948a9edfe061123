#pragma once

#include "catalogue/chiprecord.h"
#include "operations/eraseblocks.h"
#include "operations/erasesequence.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QTimer;
class Shape;

// frmErase: the flash blocks of the selected part as a memory map, marked by
// clicks and erased by "ERASE!". The main window creates one for every opening.
class EraseWindow : public QDialog, public EraseBlockView
{
    Q_OBJECT
public:
    // part is the part selected in the main window; context.feedback is the
    // main window's, so status texts and command enabling reach it.
    EraseWindow(const ChipRecord &part, DeviceContext &context, QWidget *parent = nullptr);

    // Shows the blocks the part has and hides the others.
    void DisBlocks();
    // Marks or unmarks block Index (0 to 4), shown or not.
    void SelBlock(int Index);
    void DeSelBlock(int Index);

    bool isMarked(int block) const override;
    void startBlinking(int block) override;
    void stopBlinking() override;
    void showErased(int block) override;
    void closeWindow() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void on_cmdSelAll_clicked();
    void on_cmdDesAll_clicked();
    void on_cmdErase_clicked();
    void on_Timer1_timeout();

private:
    // The four elements that draw one block, shown and hidden together.
    struct BlockElements
    {
        Shape *shpK = nullptr;   // the block: size, mark (pattern), progress (colour)
        QLabel *lblKS = nullptr; // the caption inside, which takes the clicks
        QLabel *lblK = nullptr;  // the end address beside the lower edge
        Shape *shpKS = nullptr;  // the black shadow beneath
    };

    void buildLayout();
    void buildBlockMap(QWidget *frame);
    QPushButton *addButton(const char *name, const QString &text, const QRect &geometry);
    void toggleBlock(int block);
    // The buttons that start or change something, off while the sequence runs.
    void setSelectionEnabled(bool enabled);

    ChipRecord m_part;
    DeviceContext &m_context;
    std::array<BlockElements, eraseBlockCount> m_blocks;
    QTimer *m_timer = nullptr;
    int ErasingBlock = 0;
    // The erase sequence is running: its waits let clicks through, and none
    // of them may start a second sequence or change the marks.
    bool m_erasing = false;
};
