// kelvra: the desktop programmer.

#include "base/versiontext.h"
#include "catalogue/partstable.h"
#include "files/settingsstore.h"
#include "mainwindow/commandline.h"
#include "mainwindow/frmprog.h"
#include "sim/simulator.h"
#include "widgets/windowapplication.h"

#include <QStyleFactory>
#include <QTextStream>

#include <memory>

namespace {

// The simulated part's flash size: that of the part named, 64 KB without one.
int simulatedFlashSize(SettingsStore &settings, const QString &partNumber, QString &error)
{
    if (partNumber.isEmpty())
        return DataBuffer::Size;
    PartsTable parts;
    // The window's own load finds the table already rewritten: the notice is told here.
    if (const QString notice = parts.LoadParts(settings); !notice.isEmpty())
        QTextStream(stderr) << "kelvra: " << notice << '\n';
    if (const int slot = parts.find(partNumber))
        return parts.ReadChipArray(slot).Size;
    error = QStringLiteral("Unknown part '%1'.").arg(partNumber);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything that can end the program is read before the application
    // object exists: that one needs a display.
    const KelvraOptions options = parseCommandLine(argumentList(argc, argv));
    if (options.help) {
        QTextStream(stdout) << commandLineHelp();
        return 0;
    }
    if (options.version) {
        QTextStream(stdout) << versionText(QStringLiteral("kelvra"));
        return 0;
    }
    SettingsStore settings;
    QString error = options.error;
    SimulatorOptions simulated;
    if (options.simulate && error.isEmpty()) {
        simulated.flashSize = simulatedFlashSize(settings, options.simPart, error);
        simulated.pace = options.simPace;
    }
    if (!error.isEmpty()) {
        QTextStream(stderr) << "kelvra: " << error << "\nTry 'kelvra --help'.\n";
        return 2;
    }

    const NoDisplayText noDisplay{QStringLiteral("kelvra"), QStringLiteral("the window"),
                                  QStringLiteral("kelvra-cli does the same jobs without one: see 'kelvra-cli "
                                                 "--help'.")};
    const std::unique_ptr<QApplication> app = startWindowApplication(argc, argv, noDisplay);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QGuiApplication::setDesktopFileName(QStringLiteral(KELVRA_DESKTOP_ID));
    std::unique_ptr<Simulator> simulator;
    QMap<int, QString> portOverrides;
    if (options.simulate) {
        simulator = std::make_unique<Simulator>(simulated);
        portOverrides.insert(1, simulator->portName());
    }
    FrmProg window(settings, portOverrides);
    window.show();
    return app->exec();
}
