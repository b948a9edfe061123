/*
 * Runs the commands that reach the part. Program, Read, Verify and Blank Check first ask
 * rangeForOperation for the range and do nothing more without one; then they build a fresh
 * DeviceContext and call their operation. The protection commands instead carry the check boxes
 * and byte boxes to the operation and back as ProtectionSettings.
 */
#include "mainwindow/frmprog.h"

#include "mainwindow/bufferviewer.h"
#include "mainwindow/erasewindow.h"
#include "operations/blankcheck.h"
#include "operations/programflash.h"
#include "operations/protectionwrite.h"
#include "operations/readflash.h"
#include "operations/verifyflash.h"

#include <QCheckBox>
#include <QLineEdit>

// The commands that talk to the part: each hands the controls' values to its
// operation, which runs the whole exchange and reports through m_feedback.

DeviceContext FrmProg::deviceContext()
{
    // Built anew for each command, so the oscillator text and fosc are those of the moment of the
    // click.
    return {m_link, m_feedback, Oscillator{ui.txtFreq->text(), fosc}};
}

void FrmProg::on_cmdErase_clicked()
{
    DeviceContext context = deviceContext();
    // The window and the context it is given are both locals. That works because exec returns only
    // once the window has closed.
    EraseWindow frmErase(m_parts.ReadChipArray(m_parts.ChipIndex), context, this);
    frmErase.exec();
}

ProtectionSettings FrmProg::protectionSettings() const
{
    // Index 0 holds Bit 1, index 1 Bit 2 and index 2 Bit 3. showProtectionSettings unpacks them in
    // the same order, so change both together.
    return {{ui.chkBit1->isChecked(), ui.chkBit2->isChecked(), ui.chkBit3->isChecked()},
            ui.txtStByte->text(),
            ui.txtVector->text()};
}

void FrmProg::showProtectionSettings(const ProtectionSettings &settings)
{
    ui.chkBit1->setChecked(settings.bits[0]);
    ui.chkBit2->setChecked(settings.bits[1]);
    ui.chkBit3->setChecked(settings.bits[2]);
    ui.txtStByte->setText(settings.statusByte);
    ui.txtVector->setText(settings.vector);
}

// Read, or with Ctrl held the part's identification.
void FrmProg::on_cmdRdSec_clicked()
{
    DeviceContext context = deviceContext();
    if (m_ctrl.CtrlDown()) {
        const IdentificationRead read = readIdentification(context, [this](const QString &text) {
            m_feedback.notice(QLatin1String(partInformationTitle), text, Feedback::Icon::None);
        });
        // Only a successful identification clears the tracker; after a failure it is left as it
        // was.
        if (read.result == OperationResult::Succeeded)
            m_ctrl.clear();
        return;
    }
    // The present settings go in, and the returned ones are shown without a look at the result.
    showProtectionSettings(readProtection(context, protectionSettings()).settings);
}

void FrmProg::on_cmdSecBits_clicked()
{
    DeviceContext context = deviceContext();
    // Stays empty unless writeProtection fills it, and so doubles as the sign that the second
    // message is needed.
    QString lostReason;
    writeProtection(context, protectionSettings(), &lostReason);
    // The status line says what failed; that the part may not start any more
    // must not pass unseen.
    if (!lostReason.isEmpty())
        m_feedback.notice(QStringLiteral("Status Byte and Boot Vector"),
                          lostReason + QStringLiteral("\n\n")
                              + protectionLostText(QStringLiteral("press Write again")),
                          Feedback::Icon::Exclamation);
}

void FrmProg::showSecurityDescription()
{
    // Describes the check boxes as they stand now, without asking the part.
    m_feedback.status(securityDescription(protectionSettings().bits));
}

void FrmProg::checkByteBox(QLineEdit *box)
{
    box->setText(checkedByteText(box->text()));
}

void FrmProg::on_cmdProg_clicked()
{
    if (const std::optional<AddressRange> range = rangeForOperation()) {
        DeviceContext context = deviceContext();
        programFlash(context, m_buffer, *range);
    }
}

void FrmProg::on_cmdRead_clicked()
{
    if (const std::optional<AddressRange> range = rangeForOperation()) {
        DeviceContext context = deviceContext();
        // The page is redrawn only after a success, so a failed read leaves the displayed page as
        // it was.
        if (readFlash(context, m_buffer, *range) == OperationResult::Succeeded)
            m_viewer->ShowBuffer();
    }
}

void FrmProg::on_cmdVerify_clicked()
{
    if (const std::optional<AddressRange> range = rangeForOperation()) {
        DeviceContext context = deviceContext();
        if (verifyFlash(context, m_buffer, *range) == OperationResult::Succeeded)
            m_viewer->ShowBuffer();
    }
}

void FrmProg::on_cmdBlank_clicked()
{
    if (const std::optional<AddressRange> range = rangeForOperation()) {
        DeviceContext context = deviceContext();
        blankCheck(context, *range);
    }
}

