#pragma once

#include "res/resources.h"

#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QDialog;
class QMenuBar;

// Registers the images and dialog templates compiled into the window library; call once at start.
void InitResources();

// Builds the menu bar from a menu definition. actionFor supplies the one action of each command id (the
// caller owns it); the item text and check mark come from the definition when the action has none.
QMenuBar *BuildMenuBar(const MenuDef &menu, const std::function<QAction *(int id)> &actionFor,
                       QWidget *parent = nullptr);

// The keys of a table, in table order; an entry whose key text does not parse is left out.
QList<QPair<QKeySequence, int>> Keys(const AccelTable &table);

// A dialog made from its template, or nullptr when there is none.
QDialog *LoadDialog(const QString &name, QWidget *parent = nullptr);

// The control of a dialog whose "id" property is id, or nullptr.
template <class T> T *FindControl(QWidget *dlg, int id) {
    if (!dlg)
        return nullptr;
    const QList<T *> all = dlg->findChildren<T *>();
    for (T *w : all) {
        const QVariant v = w->property("id");
        if (v.isValid() && v.toInt() == id)
            return w;
    }
    return nullptr;
}
