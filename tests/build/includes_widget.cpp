// Built only by the coreRefusesWidgetHeaders test, which expects this to fail.
#include <QtWidgets/QWidget>
int probe() { return sizeof(QWidget); }
