// Saves pictures of the erase window and the About box for the documentation:
//   grabdialogs <erase window png> <about box png>
// Run it on a real display (xvfb-run) so that the fonts are the desktop's.
#include "about/aboutbox.h"
#include "base/silentfeedback.h"
#include "catalogue/chiprecord.h"
#include "mainwindow/erasewindow.h"
#include "protocol/seriallink.h"
#include "transport/serialport.h"

#include <QApplication>
#include <QTextStream>

namespace {

bool save(QWidget &window, const QString &path)
{
    window.show();
    QApplication::processEvents();
    return window.grab().save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: grabdialogs <erase window png> <about box png>\n";
        return 2;
    }

    SerialPort port;
    SerialLink link(port);
    SilentFeedback feedback;
    DeviceContext context{link, feedback, {QStringLiteral("20"), 20}};
    // A 64K part in the middle of an erase of blocks 0 and 2: 0 done, 2 still marked.
    EraseWindow erase(builtInParts().last(), context);
    erase.SelBlock(0);
    erase.SelBlock(2);
    erase.showErased(0);

    AboutBox about(QStringLiteral("Ver 2.10"));
    return save(erase, QString::fromLocal8Bit(argv[1])) && save(about, QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
