/*
 * Builds a form of up to two fields and keeps its Start button disabled while one of them is
 * blank. A field that is not asked for stays a null pointer, which each use has to test for. The
 * check and the getters trim alike, so the caller gets just what the check saw.
 */
#include "station/lotdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The form's dialog becomes the field's parent and deletes it. The & in the label makes a shortcut
// that moves to the field.
QLineEdit *askedField(QFormLayout *form, const QString &name, const QString &label, const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setObjectName(name);
    form->addRow(label, field);
    return field;
}

} // namespace

LotDialog::LotDialog(bool askLot, const QString &lot, bool askOperator, const QString &operatorName,
                     QWidget *parent)
    : QDialog(parent), m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel))
{
    setObjectName(QStringLiteral("dlgLot"));
    setWindowTitle(QStringLiteral("Start the Station"));
    setMinimumWidth(480);
    QFont large = font();
    large.setPixelSize(22);
    setFont(large);
    auto *form = new QFormLayout(this);
    if (askLot)
        m_lot = askedField(form, QStringLiteral("edLot"), QStringLiteral("&Lot:"), lot);
    if (askOperator)
        m_operator = askedField(form, QStringLiteral("edOperator"), QStringLiteral("&Operator:"), operatorName);
    form->addRow(m_buttons);
    // Only the word changes: the button keeps its accept role, and allowOk() still finds it as Ok.
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Start"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit *field : {m_lot, m_operator}) {
        if (field)
            connect(field, &QLineEdit::textChanged, this, &LotDialog::allowOk);
    }
    // The fields had their text before the signals were connected, so the first check is made by
    // hand.
    allowOk();
}

QString LotDialog::lot() const
{
    return m_lot ? m_lot->text().trimmed() : QString();
}

QString LotDialog::operatorName() const
{
    return m_operator ? m_operator->text().trimmed() : QString();
}

// Every line of the log names the lot and the operator: neither may be left empty.
void LotDialog::allowOk()
{
    const bool filled = (!m_lot || !lot().isEmpty()) && (!m_operator || !operatorName().isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(filled);
}
