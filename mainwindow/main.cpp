#include "mainwindow/frmprog.h"
#include "platform/settingsstore.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    SettingsStore settings;
    FrmProg window(settings);
    window.show();
    return app.exec();
}
