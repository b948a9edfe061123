#include "mainwindow/frmprog.h"

#include "about/aboutbox.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "base/oscillator.h"
#include "files/settingsstore.h"
#include "formats/bufferview.h"
#include "mainwindow/bufferviewer.h"
#include "mainwindow/inputcolour.h"
#include "protocol/portmap.h"
#include "protocol/seriallink.h"
#include "transport/networkaddress.h"
#include "widgets/windowgeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The client area: 9348 x 5868 twips.
constexpr int clientWidth = 9348;
constexpr int clientHeight = 5868;

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A box loses the focus to another control of the program, not because the
// user switched to another program or a box popped up.
bool focusMovedWithin(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

FrmProg::FrmProg(SettingsStore &settings, const QMap<int, QString> &portOverrides, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_settings(settings), m_portOverrides(portOverrides), ui(buildFrmProgControls(this)),
      m_feedback(this, ui.txtStatus, ui.txtFreq, [this](bool enabled) { enabled ? operationEnds() : operationStarts(); }),
      m_operationFocus(this),
      m_link(m_port), m_viewer(std::make_unique<BufferViewer>(ui, m_buffer))
{
    setObjectName(QStringLiteral("frmProg"));
    setWindowTitle(QStringLiteral("VANTREL ISP"));
    setWindowIcon(QIcon(QStringLiteral(":/kelvra/icon.png")));
    setFixedSize(twipsToPixels(clientWidth), twipsToPixels(clientHeight));
    setColour(this, QPalette::Window, KelvraColour::blue);
    setAutoFillBackground(true);

    const QList<QLineEdit *> entryBoxes = {ui.txtFreq, ui.txtStart, ui.txtEnd, ui.txtStByte,
                                           ui.txtVector};
    for (QLineEdit *box : entryBoxes) {
        m_selectOnEntry.watch(box);
        box->installEventFilter(this);
    }
    ui.imgVANT->installEventFilter(this);
    ui.imgLets->installEventFilter(this);
    ui.cmbCommPort->installEventFilter(this);
    QMetaObject::connectSlotsByName(this);
    // A click on any security bit describes the three together.
    for (QCheckBox *bit : {ui.chkBit1, ui.chkBit2, ui.chkBit3})
        connect(bit, &QCheckBox::clicked, this, &FrmProg::showSecurityDescription);

    startUp();
}

FrmProg::~FrmProg() = default;

void FrmProg::startUp()
{
    m_link.CommTimeOut = 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString partsNotice = m_parts.LoadParts(m_settings);
    CenterForm(*this);
    ui.lblVer->setText(QStringLiteral("Ver " KELVRA_VERSION));
    FillBuffer(m_buffer, 0, DataBuffer::Size, 0xFF);
    m_viewer->ShowBuffer();
    // LoadChipCmbBox: the part numbers in slot order, none selected.
    for (const ChipRecord &part : m_parts.parts())
        ui.cmbChips->addItem(part.Number);
    ui.cmbChips->setCurrentIndex(-1);
    fillPortBox();
    DisableCmds();
    for (QWidget *input : partInputs())
        input->setEnabled(false);
    ui.cmbCommPort->setEnabled(true);
    ui.cmbChips->setEnabled(true);
    ui.cmbChips->setFocus();
    if (!partsNotice.isEmpty())
        m_feedback.status(partsNotice);
    QApplication::restoreOverrideCursor();
}

// The twelve controls that a device operation disables, in their order.
QList<QWidget *> FrmProg::commandControls() const
{
    return {ui.cmdBlank, ui.cmdFill,   ui.cmdLoad,   ui.cmdProg,   ui.cmdErase,    ui.cmdRdSec,
            ui.cmdRead,  ui.cmdReset,  ui.cmdSecBits, ui.cmdVerify, ui.cmbCommPort, ui.cmbChips};
}

void FrmProg::DisableCmds()
{
    for (QWidget *control : commandControls())
        control->setEnabled(false);
}

void FrmProg::EnableCmds()
{
    for (QWidget *control : commandControls())
        control->setEnabled(true);
}

void FrmProg::operationStarts()
{
    m_operationFocus.hold();
    DisableCmds();
}

void FrmProg::operationEnds()
{
    EnableCmds();
    // A port lost during the operation has been closed: it needs choosing again.
    if (!m_port.isOpen() && inputColour(ui.cmbCommPort) == KelvraColour::white)
        setInputColour(ui.cmbCommPort, KelvraColour::yellow);
    m_operationFocus.giveBack();
}

QList<bool> FrmProg::holdCommandsForFile()
{
    QList<bool> enabled;
    for (QWidget *control : commandControls())
        enabled.append(control->isEnabled());
    m_operationFocus.hold();
    DisableCmds();
    return enabled;
}

void FrmProg::releaseCommandsAfterFile(const QList<bool> &enabled)
{
    const QList<QWidget *> controls = commandControls();
    for (qsizetype i = 0; i < controls.size(); ++i)
        controls[i]->setEnabled(enabled.value(i));
    m_operationFocus.giveBack();
}

QList<QWidget *> FrmProg::partInputs() const
{
    return {ui.txtVector, ui.txtStByte, ui.chkBit1, ui.chkBit2,
            ui.chkBit3,   ui.txtStart,  ui.txtEnd,  ui.txtFreq};
}

void FrmProg::on_cmbChips_activated(int index)
{
    setInputColour(ui.cmbChips, KelvraColour::white);
    m_parts.ChipIndex = index + 1;
    const ChipRecord part = m_parts.ReadChipArray(m_parts.ChipIndex);
    ChipEnd = part.Size - 1;
    ui.txtStart->setText(Dec4Hex(0));
    ui.txtEnd->setText(Dec4Hex(ChipEnd));
    m_viewer->setChipEnd(ChipEnd);
    ui.frmBuffer->setTitle(BufferView::frameCaption(part.Size));
    MaxFreq = part.MaxFreq;
    EnableCmds();
    for (QWidget *input : partInputs())
        input->setEnabled(true);
    ui.cmdErase->setEnabled(part.hasBlockErase());
    m_feedback.status(part.Number + QLatin1Char(' ') + part.Name);
}

QString FrmProg::portPath(int number) const
{
    return m_portOverrides.value(number, PortMap::devicePath(m_settings, number));
}

// Each entry tells which device it opens and whether that device is there:
// told again whenever the tooltips or the list are about to show.
void FrmProg::fillPortBox()
{
    PortMap::ensureDefaults(m_settings);
    QStringList devices;
    for (int i = 0; i < ui.cmbCommPort->count(); ++i) {
        const int number = ui.cmbCommPort->itemData(i).toInt();
        const QString path = portPath(number);
        // Whether a network port answers shows only as it opens.
        const QString device = path
            + (NetworkAddress::isNetworkName(path) ? QStringLiteral(" (network port)")
               : QFileInfo::exists(path)           ? QStringLiteral(" (present)")
                                                   : QStringLiteral(" (not present)"));
        ui.cmbCommPort->setItemData(i, device, Qt::ToolTipRole);
        devices.append(ui.cmbCommPort->itemText(i) + QStringLiteral(" = ") + device);
    }
    ui.cmbCommPort->setToolTip(devices.join(QLatin1Char('\n')));
}

void FrmProg::on_cmbCommPort_activated(int index)
{
    QString error;
    try {
        if (m_port.isOpen())
            m_port.close();
        m_port.setPortName(portPath(ui.cmbCommPort->itemData(index).toInt()));
        m_port.open();
        m_port.applyLineSettings(ispLineSettings);
    } catch (const KelvraError &failure) {
        error = failure.message();
    }
    if (!error.isEmpty()) {
        m_feedback.notice(QStringLiteral("Comm Port Error"),
                          QStringLiteral("Error Setting Comm Port:\r") + error,
                          Feedback::Icon::Exclamation);
        setInputColour(ui.cmbCommPort, KelvraColour::red);
        return;
    }
    setInputColour(ui.cmbCommPort, KelvraColour::white);
    m_feedback.status(QStringLiteral("Comm Port Opened"));
}

void FrmProg::on_txtFreq_textChanged()
{
    setInputColour(ui.txtFreq, KelvraColour::yellow);
    m_emptyFreqReported = false;
}

// The number as read stays in the box while a refusal is on screen; then the
// box is emptied and keeps the focus.
void FrmProg::CalcFosc()
{
    const OscillatorCheck check = ::CalcFosc(ui.txtFreq->text(), MaxFreq);
    ui.txtFreq->setText(check.readBack);
    if (!check.accepted) {
        m_feedback.notice(QStringLiteral("Error"), check.error, Feedback::Icon::Exclamation);
        ui.txtFreq->setText(check.text);
        m_emptyFreqReported = true;
        ui.txtFreq->setFocus();
        return;
    }
    fosc = check.fosc;
    setInputColour(ui.txtFreq, KelvraColour::white);
}

// Leaving an empty box that has just been refused moves on without a second
// refusal: otherwise every click elsewhere would bring the box back, and an
// operation started without a frequency says "ERROR: Osc is Not Set!" anyway.
void FrmProg::leaveFreqBox()
{
    if (ui.txtFreq->text().isEmpty() && m_emptyFreqReported)
        return;
    CalcFosc();
}

// Shown without a nested event loop, so that an operation waiting for the part
// keeps reading while the box is open; it is modal all the same.
void FrmProg::on_cmdAbout_clicked()
{
    if (!m_about)
        m_about = new AboutBox(ui.lblVer->text(), this);
    m_about->open();
}

void FrmProg::toggleLogo(bool showBanner)
{
    ui.imgVANT->setVisible(!showBanner);
    ui.imgLets->setVisible(showBanner);
}

bool FrmProg::eventFilter(QObject *watched, QEvent *event)
{
    if (m_ending)
        return QWidget::eventFilter(watched, event);
    if (watched == ui.imgVANT && event->type() == QEvent::MouseButtonDblClick) {
        toggleLogo(true);
        return true;
    }
    if (watched == ui.imgLets && event->type() == QEvent::MouseButtonRelease) {
        toggleLogo(false);
        return true;
    }
    if (watched == ui.cmbCommPort
        && (event->type() == QEvent::ToolTip || event->type() == QEvent::MouseButtonPress))
        fillPortBox();
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box)
        return QWidget::eventFilter(watched, event);
    // Each box is checked as it is left; the oscillator box also on Enter.
    if (box == ui.txtFreq && isEnterKey(event)) {
        CalcFosc();
        return true;
    }
    if (focusMovedWithin(event)) {
        if (box == ui.txtStByte || box == ui.txtVector)
            checkByteBox(box);
        else if (box == ui.txtStart || box == ui.txtEnd)
            checkRangeBox(box);
        else if (box == ui.txtFreq)
            leaveFreqBox();
    }
    return QWidget::eventFilter(watched, event);
}

void FrmProg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_fileWaitGivenUp = true;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmProg::on_cmdClose_clicked()
{
    close();
}

void FrmProg::closeEvent(QCloseEvent *event)
{
    endProgram();
    event->accept();
}

// Ends the program at once, also in the middle of an operation: the pending
// read gives up at its next turn, the next write fails on the closed port, so
// the operation unwinds quickly and quietly while the event loop ends.
void FrmProg::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    m_feedback.silence();
    m_link.AbortRequest = true;
    try {
        m_port.close();
    } catch (const KelvraError &) {
        // Already gone: nothing left to release.
    }
    QApplication::quit();
}
