/*
 * Moves data between files and m_buffer, fills ranges of it, and keeps the Start and End boxes in
 * step with both. Load and Save share one frame: fileWait builds the wait, holdCommandsForFile
 * disables the commands and returns their former states, the file routine runs, and
 * releaseCommandsAfterFile puts those states back before the result is shown. Save and Fill read
 * their range from the boxes through rangeForOperation, while Load sets the boxes from what it has
 * read. ChipEnd is handed to the load, the reset and the box checks alike.
 */
#include "mainwindow/frmprog.h"

#include "base/filename.h"
#include "base/fillanswer.h"
#include "base/hexformat.h"
#include "base/rangecheck.h"
#include "formats/hexfiletexts.h"
#include "formats/hexreader.h"
#include "formats/hexwriter.h"
#include "mainwindow/bufferviewer.h"
#include "mainwindow/fillquestion.h"
#include "runtime/eventloopfilewait.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

// The commands on the data buffer and its range: Load, Save (Ctrl+Load),
// Fill, the range boxes and their reset.

// The wait of one Load or Save: waitingText names the file as %1; Esc or
// the program's end gives it up.
EventLoopFileWait FrmProg::fileWait(const char *waitingText, const QString &path)
{
    // Must be cleared before a new wait: an Esc that ended the previous one leaves the flag true,
    // and this wait would be given up at once.
    m_fileWaitGivenUp = false;
    // The lambda reads both flags through this at the time it is called, so an Esc or the
    // program's end during the wait is noticed. The wait must therefore not outlive the window.
    return EventLoopFileWait(m_feedback,
                          QString::fromLatin1(waitingText).arg(FileName::shown(QFileInfo(path).fileName())),
                          [this] { return m_fileWaitGivenUp || m_ending; });
}

std::optional<AddressRange> FrmProg::rangeForOperation()
{
    const std::optional<AddressRange> range = readRange(ui.txtStart->text(), ui.txtEnd->text());
    if (!range)
        m_feedback.status(QStringLiteral("ERROR:The Start or End box holds no hex address."));
    return range;
}

void FrmProg::on_cmdLoad_clicked()
{
    if (m_ctrl.CtrlDown()) {
        cmdSave();
        m_ctrl.clear();
        return;
    }
    const QString path = QFileDialog::getOpenFileName(this, HexFileTexts::openTitle, m_fileFolder,
                                                      HexFileTexts::filter);
    if (path.isEmpty())
        return;
    m_fileFolder = QFileInfo(path).absolutePath();
    EventLoopFileWait wait = fileWait("Waiting for %1 to be written; Esc gives up.", path);
    AddressRange loaded;
    const QList<bool> enabled = holdCommandsForFile();
    // A failed load empties the file name but leaves Start and End as they were; loaded is read
    // only after a success.
    const bool read = LoadFile(path, m_buffer, ChipEnd, m_feedback, loaded, &wait);
    releaseCommandsAfterFile(enabled);
    if (!read) {
        ui.txtFile->clear();
        return;
    }
    ui.txtStart->setText(Dec4Hex(loaded.start));
    ui.txtEnd->setText(Dec4Hex(loaded.end));
    ui.txtFile->setText(QFileInfo(path).fileName());
    m_viewer->ShowBuffer();
    m_feedback.status(HexFileTexts::loaded);
}

// Qt's dialog asks before replacing a file but has no question before
// creating one, so that question follows the dialog; No goes back to it.
QString FrmProg::askSavePath()
{
    // The first dialog opens in the last used folder. After a No, path holds the refused file, so
    // the next round starts from that name.
    QString path = m_fileFolder;
    for (;;) {
        path = QFileDialog::getSaveFileName(this, HexFileTexts::saveTitle, path, HexFileTexts::filter);
        if (path.isEmpty() || QFileInfo::exists(path))
            return path;
        const QString question = QStringLiteral("%1 does not exist. Do you want to create it?")
                                     .arg(QFileInfo(path).fileName());
        if (m_feedback.confirm(HexFileTexts::saveTitle, question))
            return path;
    }
}

void FrmProg::cmdSave()
{
    const QString path = askSavePath();
    if (path.isEmpty())
        return;
    // Remembered before the range is checked, so the next dialog opens here even when this save
    // stops at a bad range.
    m_fileFolder = QFileInfo(path).absolutePath();
    const std::optional<AddressRange> range = rangeForOperation();
    if (!range)
        return;
    EventLoopFileWait wait = fileWait("Waiting for %1 to be read; Esc gives up.", path);
    const QList<bool> enabled = holdCommandsForFile();
    const bool saved = SaveFile(path, m_buffer, *range, m_feedback, &wait);
    releaseCommandsAfterFile(enabled);
    if (saved)
        m_feedback.status(HexFileTexts::saved);
}

void FrmProg::on_cmdFill_clicked()
{
    bool answered = false;
    const QString text = QInputDialog::getText(this, FillQuestion::title, FillQuestion::prompt,
                                               QLineEdit::Normal, FillQuestion::defaultAnswer,
                                               &answered);
    // A cancelled dialog passes on an empty string, which leaves the choice of outcome to
    // readFillAnswer alone.
    const FillAnswer answer = readFillAnswer(answered ? text : QString());
    switch (answer.outcome) {
    case FillAnswer::Outcome::Nothing:
        return;
    case FillAnswer::Outcome::Overflow:
        m_feedback.status(FillQuestion::overflowText);
        return;
    case FillAnswer::Outcome::OutOfRange:
        m_feedback.notice(FillQuestion::outOfRangeTitle, FillQuestion::outOfRangeText,
                          Feedback::Icon::Exclamation);
        return;
    case FillAnswer::Outcome::Fill:
        break;
    }
    // The range is read only once the value is accepted, so the buffer stays untouched unless both
    // are good.
    if (const std::optional<AddressRange> range = rangeForOperation()) {
        FillBuffer(m_buffer, range->start, range->end, answer.value);
        m_viewer->ShowBuffer();
    }
}

void FrmProg::on_cmdReset_clicked()
{
    const RangeBoxes boxes = resetRange(ChipEnd);
    ui.txtStart->setText(boxes.start);
    ui.txtEnd->setText(boxes.end);
}

// Leaving txtStart or txtEnd: both boxes take the check's texts. A refused
// value stays in its box while the message explains it; then the box is reset
// and takes the focus back.
void FrmProg::checkRangeBox(QLineEdit *box)
{
    // Copied before a box is changed: the refused text may overwrite txtStart, and the message
    // still needs the start as it was typed.
    const RangeBoxes boxes{ui.txtStart->text(), ui.txtEnd->text()};
    const RangeCheck check = box == ui.txtStart ? checkStart(boxes, ChipEnd) : checkEnd(boxes, ChipEnd);
    if (check.fault != RangeFault::None) {
        box->setText(check.refusedText);
        m_feedback.notice(QStringLiteral("Out Range Error"), rangeFaultText(check.fault, boxes.start, ChipEnd),
                          Feedback::Icon::Exclamation);
    }
    ui.txtStart->setText(check.boxes.start);
    ui.txtEnd->setText(check.boxes.end);
    if (check.focusBack != RangeCheck::Focus::Stay)
        (check.focusBack == RangeCheck::Focus::Start ? ui.txtStart : ui.txtEnd)->setFocus();
}
