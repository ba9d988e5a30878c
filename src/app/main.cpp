#include <QApplication>
#include "app/main_frame.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TMainFrame frame;
    frame.show();
    return app.exec();
}
