/*
 * Registers two Qt resource sets; the macro must be used outside any namespace.
 */
#include "res/toolbar_resources.h"

#include <QtGlobal>

void InitToolbarResources() {
    Q_INIT_RESOURCE(toolbar);
    Q_INIT_RESOURCE(toolbar_data);
}
