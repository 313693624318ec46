// The program routine: creates the application and its main window and runs the message loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorn Free - Handy Tool for Oracle Databases"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Not Connected - Vorn Free 12"));
    w.resize(1200, 800);
    w.show();
    return app.exec();
}
