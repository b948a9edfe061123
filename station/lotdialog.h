#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

// Asked at Start when the job file says so: the lot the boards belong to and
// who runs the station, each only when asked for, each filled in before
// the station starts. Cancel starts nothing.
class LotDialog : public QDialog
{
    Q_OBJECT

public:
    // A field for each that is asked for, holding what was given last.
    LotDialog(bool askLot, const QString &lot, bool askOperator, const QString &operatorName,
              QWidget *parent = nullptr);

    QString lot() const;
    QString operatorName() const;

private:
    void allowOk();

    QLineEdit *m_lot = nullptr;
    QLineEdit *m_operator = nullptr;
    QDialogButtonBox *m_buttons;
};
