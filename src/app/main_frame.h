#pragma once
#include <QMainWindow>

class TMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrame(QWidget *parent = nullptr);
};
