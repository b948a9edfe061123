#pragma once

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QWidget;
class Shape;

// Every control of the main window, each carrying its name as objectName.
struct FrmProgControls
{
    // Header
    QLabel *imgVANT, *imgLets;
    QLabel *Label12, *Label11, *Label5, *Label6, *lblVer;

    // Command column
    Shape *Shape1;
    QPushButton *cmdLoad, *cmdErase, *cmdBlank, *cmdProg, *cmdRead, *cmdVerify, *cmdFill;

    // "Misc" frame
    QGroupBox *Frame4;
    QLabel *Label13, *Label14, *Label15;
    QLineEdit *txtVector, *txtStByte;
    QCheckBox *chkBit1, *chkBit2, *chkBit3;
    QPushButton *cmdSecBits, *cmdRdSec;

    // "Parameters" frame
    Shape *Shape2;
    QGroupBox *Frame2;
    QLabel *Label9, *Label1, *Label4, *Label2, *Label3, *Label8, *Label7;
    QComboBox *cmbChips, *cmbCommPort;
    QLineEdit *txtStart, *txtEnd, *txtFreq, *txtFile;
    QPushButton *cmdReset;

    // "Status Display" frame
    QGroupBox *Frame3;
    QLineEdit *txtStatus;

    // Bottom row
    QPushButton *cmdAbout, *cmdClose, *cmdPinouts;
    QLabel *Label10;

    // "Data Buffer" frame
    QGroupBox *frmBuffer;
    QPlainTextEdit *txtBuffer;
    QScrollBar *VScroll1;
    QLineEdit *txtAddr;
    QPushButton *cmdHexAscii;
};

// Creates the controls on frmProg in their created state: positions, captions,
// colours, fonts and tab order. Behaviour is wired by the window itself.
FrmProgControls buildFrmProgControls(QWidget *frmProg);
