// kelvra: the desktop programmer.

#include "mainwindow/commandline.h"
#include "mainwindow/frmprog.h"
#include "platform/settingsstore.h"
#include "sim/simulator.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTextStream>

#include <memory>

namespace {

// The simulated part's flash size: that of the part named, 64 KB without one.
int simulatedFlashSize(const QString &partNumber, QString &error)
{
    if (partNumber.isEmpty())
        return 65536;
    for (const ChipRecord &part : builtInParts()) {
        if (part.Number.compare(partNumber, Qt::CaseInsensitive) == 0)
            return part.Size;
    }
    error = QStringLiteral("Unknown part '%1'.").arg(partNumber);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const KelvraOptions options = parseCommandLine(QApplication::arguments());
    if (options.help) {
        QTextStream(stdout) << commandLineHelp();
        return 0;
    }
    QString error = options.error;
    SimulatorOptions simulated;
    if (options.simulate && error.isEmpty()) {
        simulated.flashSize = simulatedFlashSize(options.simPart, error);
        simulated.pace = options.simPace;
    }
    if (!error.isEmpty()) {
        QTextStream(stderr) << "kelvra: " << error << "\nTry 'kelvra --help'.\n";
        return 2;
    }

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<Simulator> simulator;
    QMap<int, QString> portOverrides;
    if (options.simulate) {
        simulator = std::make_unique<Simulator>(simulated);
        portOverrides.insert(1, simulator->portName());
    }
    SettingsStore settings;
    FrmProg window(settings, portOverrides);
    window.show();
    return app.exec();
}
