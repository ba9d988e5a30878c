// Built by the coreBuildsWithQtCore test: the probe's set-up itself works.
#include <QString>
int probe() { return QString("ok").size(); }
