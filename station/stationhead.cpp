#include "station/stationhead.h"

#include "base/filename.h"
#include "files/inputfile.h"
#include "production/productionjob.h"
#include "station/printabletext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

void setPixelSize(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

QLabel *headLabel(const QString &name, int pixels, bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    setPixelSize(label, pixels);
    return label;
}

// Pads to four digits, so 1FFh reads 01FF; the "h" is added by the caller.
QString hex4(int address)
{
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

// A single rate reads "9600 baud"; several read "9600 or 19200 baud (auto)".
QString rateText(const QList<int> &rates)
{
    QStringList numbers;
    for (const int rate : rates)
        numbers << QString::number(rate);
    return rates.size() == 1 ? numbers.first() + QStringLiteral(" baud")
                             : numbers.join(QStringLiteral(" or ")) + QStringLiteral(" baud (auto)");
}

// The SHA-256 of the file as it is now; empty when it cannot be read.
QByteArray sha256OnDisk(const QString &file)
{
    // The open of a FIFO put in the image's place would wait for a writer.
    if (!irregularFile(file).isEmpty())
        return {};
    QFile input(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData() reads to the end of the file and fails on a read error, so a hash of half a file
    // is not returned.
    if (!input.open(QIODevice::ReadOnly) || !hash.addData(&input))
        return {};
    return hash.result();
}

} // namespace

QString shortSha256(const QByteArray &sha256)
{
    // Hex takes two digits a byte, so these twelve stand for the first six bytes.
    return QString::fromLatin1(sha256.toHex().left(12));
}

StationHead::StationHead(const QString &jobName, const ProductionJob &job, QWidget *parent)
    : QFrame(parent), m_name(headLabel(QStringLiteral("lblJobName"), 32, true, this)),
      m_image(headLabel(QStringLiteral("lblImage"), 20, false, this)),
      m_line(headLabel(QStringLiteral("lblLine"), 20, false, this)),
      m_counter(headLabel(QStringLiteral("lblCounter"), 20, false, this)),
      m_batch(headLabel(QStringLiteral("lblBatch"), 32, true, this)),
      m_who(headLabel(QStringLiteral("lblWho"), 20, false, this)),
      m_changed(headLabel(QStringLiteral("lblImageChanged"), 20, true, this)),
      m_reload(new QPushButton(QStringLiteral("&Reload image"), this))
{
    setObjectName(QStringLiteral("head"));
    m_name->setText(jobName);
    m_line->setText(QStringLiteral("%1 at %2 MHz, %3").arg(job.part.Number, job.osc.text, rateText(job.baudRates)));
    m_changed->setWordWrap(true);
    m_changed->setAutoFillBackground(true);
    QPalette warning = m_changed->palette();
    warning.setColor(QPalette::Window, QColor(0xFF, 0xE0, 0x82));
    warning.setColor(QPalette::WindowText, QColor(0x21, 0x21, 0x21));
    m_changed->setPalette(warning);
    m_reload->setObjectName(QStringLiteral("cmdReload"));
    m_reload->setFocusPolicy(Qt::NoFocus);
    QFont buttonFont = m_reload->font();
    buttonFont.setPixelSize(20);
    m_reload->setFont(buttonFont);

    m_batch->setToolTip(QStringLiteral("The boards passed of the batch"));
    m_batch->hide();
    m_who->hide();

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_changed, 2, 0, 1, 4);
    layout->addWidget(m_reload, 2, 4, Qt::AlignRight);
    placeLabels(false, false);

    // Editors save by writing a new file in the image's place: the folder is
    // watched as well, so the new file is seen too.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &StationHead::checkImageFile);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &StationHead::checkImageFile);
    connect(m_reload, &QPushButton::clicked, this, &StationHead::reloadRequested);
    showImage(job);
    showCounter({});
}

void StationHead::showCounter(const QString &text)
{
    m_counter->setText(text);
    m_counter->setVisible(!text.isEmpty());
}

void StationHead::showImage(const ProductionJob &job)
{
    m_imageFile = job.imageFile;
    // Set before checkImageFile() runs below, which compares against it.
    m_loadedSha256 = job.sha256;
    m_image->setText(QStringLiteral("%1   SHA-256 %2   %3h to %4h")
                         .arg(FileName::shown(QFileInfo(job.imageFile).fileName()), shortSha256(job.sha256),
                              hex4(job.range.start), hex4(job.range.end)));
    // The full path and all 64 digits, for which the line itself has no room.
    m_image->setToolTip(QStringLiteral("%1\nSHA-256 %2")
                            .arg(FileName::shown(job.imageFile), QString::fromLatin1(job.sha256.toHex())));
    // Lets go of the previous image's file and folder, whose changes no longer matter. The list is
    // tested first because removePaths() warns about an empty one.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_watcher.addPath(job.imageFile);
    m_watcher.addPath(QFileInfo(job.imageFile).absolutePath());
    // Catches a file that changed between its loading and the start of the watch; after a reload
    // of the current file it also takes the warning away.
    checkImageFile();
}

void StationHead::setCompact(bool compact, int width)
{
    placeLabels(compact, compact);
    if (compact && minimumSizeHint().width() > width)
        placeLabels(true, false);
}

void StationHead::placeLabels(bool compact, bool oneRow)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    const QList<QWidget *> placed{m_name, m_batch, m_who, m_image, m_line, m_counter};
    for (QWidget *widget : placed)
        grid->removeWidget(widget);
    for (QWidget *widget : {m_name, m_batch})
        setPixelSize(widget, compact ? 24 : 32);
    for (QWidget *widget : QList<QWidget *>{m_who, m_image, m_line, m_counter, m_changed, m_reload})
        setPixelSize(widget, compact ? 16 : 20);
    // All on one row; or the name, the batch and the part, with the image,
    // the line's counter and who runs the lot below.
    grid->addWidget(m_name, 0, 0);
    grid->addWidget(m_batch, 0, 1);
    grid->addWidget(m_who, oneRow ? 0 : 1, oneRow ? 2 : 4, Qt::AlignRight);
    grid->addWidget(m_image, oneRow ? 0 : 1, oneRow ? 3 : 0, 1, oneRow ? 1 : 3);
    grid->addWidget(m_line, 0, 4, Qt::AlignRight);
    grid->addWidget(m_counter, oneRow ? 0 : 1, oneRow ? 5 : 3, Qt::AlignRight);
    grid->setVerticalSpacing(compact ? 0 : 6);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(compact ? 16 : 24);
    grid->setContentsMargins(compact ? QMargins(4, 0, 4, 0) : QMargins(9, 9, 9, 9));
}

void StationHead::showBatch(int passed, int count)
{
    m_batch->setVisible(count > 0);
    m_batch->setText(QStringLiteral("%1 of %2").arg(passed).arg(count));
}

void StationHead::showWho(const QString &lot, const QString &operatorName)
{
    QStringList who;
    if (!lot.isEmpty())
        who << QStringLiteral("Lot %1").arg(lot);
    if (!operatorName.isEmpty())
        who << QStringLiteral("Operator %1").arg(operatorName);
    m_who->setText(printableText(who.join(QStringLiteral("   "))));
    m_who->setVisible(!who.isEmpty());
}

void StationHead::setReloadEnabled(bool enabled)
{
    m_reload->setEnabled(enabled);
    m_reload->setToolTip(enabled ? QString() : QStringLiteral("Stop the station to reload the image."));
}

bool StationHead::imageChanged() const
{
    // Asks whether the warning is shown within the head, so the answer is right even while the
    // window itself is hidden; isVisible() would then say false.
    return m_changed->isVisibleTo(this);
}

void StationHead::checkImageFile()
{
    // A file that was replaced is watched anew under its name.
    if (!m_watcher.files().contains(m_imageFile) && QFileInfo::exists(m_imageFile))
        m_watcher.addPath(m_imageFile);
    // The whole file is read again on each signal, even when it was another file in the folder
    // that changed.
    const QByteArray onDisk = sha256OnDisk(m_imageFile);
    // Contents decide, not times: saving the same bytes again gives no warning, and putting the
    // old bytes back removes it. An unreadable file gives an empty hash, which differs from that
    // of a loaded image.
    const bool changed = onDisk != m_loadedSha256;
    m_changed->setText(onDisk.isEmpty()
                           ? QStringLiteral("The image file cannot be read any more; the station goes on "
                                            "with the image it loaded.")
                           : QStringLiteral("The image file has changed on disk (SHA-256 %1); the station "
                                            "goes on with the image it loaded until you reload it.")
                                 .arg(shortSha256(onDisk)));
    m_changed->setVisible(changed);
    m_reload->setVisible(changed);
}
