#include "app/main_frame.h"

TMainFrame::TMainFrame(QWidget *parent) : QMainWindow(parent) { setWindowTitle("Ravlen Reader"); }
