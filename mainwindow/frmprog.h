#pragma once

#include "base/databuffer.h"
#include "catalogue/partstable.h"
#include "mainwindow/ctrltracker.h"
#include "mainwindow/frmprogcontrols.h"
#include "mainwindow/operationfocus.h"
#include "mainwindow/selectonentry.h"
#include "mainwindow/windowfeedback.h"
#include "operations/partinfo.h"
#include "protocol/seriallink.h"
#include "runtime/eventloopfilewait.h"
#include "runtime/systemclock.h"
#include "transport/namedport.h"

#include <QMap>
#include <QWidget>

#include <memory>
#include <optional>

class AboutBox;
class BufferViewer;
class SettingsStore;

// The main window: the controls of the programmer, its start-up, the command
// enabling and the handlers that hand each command to the core.
class FrmProg : public QWidget
{
    Q_OBJECT
public:
    // Com1..Com4 open the device paths of the settings store's "Ports" section;
    // portOverrides replaces some of them for this run only (the simulated part).
    explicit FrmProg(SettingsStore &settings, const QMap<int, QString> &portOverrides = {},
                     QWidget *parent = nullptr);
    ~FrmProg() override;

    void DisableCmds();
    void EnableCmds();

    SerialLink &link() { return m_link; }
    DataBuffer &buffer() { return m_buffer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void on_cmbChips_activated(int index);
    void on_cmbCommPort_activated(int index);
    void on_txtFreq_textChanged();
    void on_cmdLoad_clicked();
    void on_cmdFill_clicked();
    void on_cmdReset_clicked();
    void on_cmdProg_clicked();
    void on_cmdRead_clicked();
    void on_cmdVerify_clicked();
    void on_cmdBlank_clicked();
    void on_cmdErase_clicked();
    void on_cmdRdSec_clicked();
    void on_cmdSecBits_clicked();
    void on_cmdAbout_clicked();
    void on_cmdClose_clicked();

private:
    void startUp();
    QList<QWidget *> commandControls() const;
    // The frame of a device operation around DisableCmds and EnableCmds: the
    // focus held by the window meanwhile, and the port box told when the
    // operation lost the port.
    void operationStarts();
    void operationEnds();
    // While a file is read or written the commands are disabled as during an
    // operation (a pipe or FIFO may keep it waiting), then restored as they were.
    QList<bool> holdCommandsForFile();
    void releaseCommandsAfterFile(const QList<bool> &enabled);
    EventLoopFileWait fileWait(const char *waitingText, const QString &path);
    // The inputs that wait for the first part selection.
    QList<QWidget *> partInputs() const;
    QString portPath(int number) const;
    void fillPortBox();
    void CalcFosc();
    void leaveFreqBox();
    void cmdSave();
    // The save dialog's path, once the user agreed to a new file; empty when cancelled.
    QString askSavePath();
    void checkRangeBox(QLineEdit *box);
    // The Start and End boxes as a range; nothing (and the reason on the
    // status line) when either holds no address.
    std::optional<AddressRange> rangeForOperation();
    void checkByteBox(QLineEdit *box);
    DeviceContext deviceContext();
    ProtectionSettings protectionSettings() const;
    void showProtectionSettings(const ProtectionSettings &settings);
    void showSecurityDescription();
    void toggleLogo(bool showBanner);
    void endProgram();

    SettingsStore &m_settings;
    QMap<int, QString> m_portOverrides;
    FrmProgControls ui;
    WindowFeedback m_feedback;
    CtrlTracker m_ctrl;
    SelectOnEntry m_selectOnEntry;
    OperationFocus m_operationFocus;
    NamedPort m_port{systemClock()};
    SerialLink m_link;
    DataBuffer m_buffer;
    AboutBox *m_about = nullptr;
    std::unique_ptr<BufferViewer> m_viewer;
    QString m_fileFolder; // where the file dialogs open

    PartsTable m_parts;
    int ChipEnd = 0xFFFF;

    quint8 fosc = 0;
    int MaxFreq = 0;
    // The oscillator box is empty after a refusal, and that has been said.
    bool m_emptyFreqReported = false;
    bool m_ending = false;
    // Esc during a file's wait gives it up.
    bool m_fileWaitGivenUp = false;
};
