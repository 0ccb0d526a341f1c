// Writes the tray item's status symbols into the folder given as its one
// argument, for the build: the app names that folder to the panels as the
// item's icon theme path. It draws with the app's own code, so the files
// match the pixels the item exports.
#include "app/shell/ShellIcons.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: qm_status_icons <folder>" << Qt::endl;
        return 2;
    }
    if (!ShellIcons::writeStatusIconFolder(arguments.at(1))) {
        QTextStream(stderr) << "qm_status_icons: could not write into " << arguments.at(1) << Qt::endl;
        return 1;
    }
    return 0;
}
