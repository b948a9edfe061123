#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QFrame>

class QLabel;
class QPushButton;
struct ProductionJob;

// The head of the station: the job's name, the image (its file name, the
// short form of its SHA-256, its range), the part and the line's rate. It
// watches the image file and says when the file on disk is no longer the
// image the station loaded; the station goes on with the loaded one until the
// operator reloads it.
class StationHead : public QFrame
{
    Q_OBJECT

public:
    StationHead(const QString &jobName, const ProductionJob &job, QWidget *parent = nullptr);

    // The image the station uses now, after a load or a reload.
    void showImage(const ProductionJob &job);
    // The line's serial counter as the station last saw it; empty: none is shown.
    void showCounter(const QString &text);
    // A low screen's head: smaller type, and all on one row when that is no
    // wider than `width`, so that the tiles keep their height.
    void setCompact(bool compact, int width);
    // How many boards of the batch have passed: "12 of 50"; none without a count.
    void showBatch(int passed, int count);
    // The lot and who runs it, as far as they are given.
    void showWho(const QString &lot, const QString &operatorName);
    // Reloading is for a station that is not running.
    void setReloadEnabled(bool enabled);
    bool imageChanged() const;

Q_SIGNALS:
    void reloadRequested();

private:
    void placeLabels(bool compact, bool oneRow);
    void checkImageFile();

    QString m_imageFile;
    QByteArray m_loadedSha256;
    QFileSystemWatcher m_watcher;
    QLabel *m_name;
    QLabel *m_image;
    QLabel *m_line;
    QLabel *m_counter;
    QLabel *m_batch;
    QLabel *m_who;
    QLabel *m_changed;
    QPushButton *m_reload;
};

// The short form of a SHA-256 that the head shows: its first 12 hex digits.
QString shortSha256(const QByteArray &sha256);
