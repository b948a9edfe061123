#pragma once

#include "files/settingsstore.h"
#include "mainwindow/frmprog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The main window on a settings file of its own, shown and active.
struct FrmProgFixture
{
    // prepare writes to the settings store before the window starts.
    explicit FrmProgFixture(const QMap<int, QString> &ports = {},
                            const std::function<void(SettingsStore &)> &prepare = {})
        : settings(dir.filePath(QStringLiteral("Kelvra.conf")))
    {
        if (prepare)
            prepare(settings);
        window = std::make_unique<FrmProg>(settings, ports);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    template<typename W = QWidget>
    W *control(const char *name) const
    {
        auto *found = window->findChild<W *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // A window manager activates the window again once a message box has
    // closed; the offscreen platform leaves no window active.
    void reactivate() const
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    QString status() const { return control<QLineEdit>("txtStatus")->text(); }

    // Chooses a part in the part box as the user does.
    void selectPart(const QString &number) const
    {
        auto *parts = control<QComboBox>("cmbChips");
        const int index = parts->findText(number);
        QVERIFY(index >= 0);
        parts->setCurrentIndex(index);
        Q_EMIT parts->activated(index);
    }

    QTemporaryDir dir;
    SettingsStore settings;
    std::unique_ptr<FrmProg> window;
};
