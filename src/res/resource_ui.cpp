/*
 * Turns the compiled-in resources and the plain menu and key definitions into Qt objects: pixmaps,
 * icons, a menu bar, key sequences and dialogs. Images are found by name under ":/res", which
 * works only after InitResources has run. Lookups that find nothing give a null pixmap, icon or
 * pointer rather than an error.
 */
#include "res/resource_ui.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QUiLoader>

void InitResources() {
    // This macro must stand outside any namespace, so the function is global.
    Q_INIT_RESOURCE(resources);
}

namespace {

// The file of a resource directory whose base name matches, ignoring case; empty when none.
QString FindEntry(const QString &dir, const QString &name, const QString &suffix) {
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    const QString exact = dir + u'/' + name + suffix;
    if (QFile::exists(exact))
        return exact;
    // Resource paths are case-sensitive, so the directory is scanned only when the exact spelling
    // fails.
    const QStringList entries = QDir(dir).entryList(QDir::Files);
    for (const QString &e : entries)
        if (e.compare(name + suffix, Qt::CaseInsensitive) == 0)
            return dir + u'/' + e;
    return {};
}

// Calls itself for each popup, so menu is the menu bar at the top level and a QMenu below;
// separators are added only in a QMenu.
void AddItems(QWidget *menu, const QList<MenuDef> &items, const std::function<QAction *(int)> &actionFor) {
    for (const MenuDef &item : items) {
        if (item.separator) {
            if (auto *m = qobject_cast<QMenu *>(menu))
                m->addSeparator();
            continue;
        }
        if (item.IsPopup()) {
            auto *popup = new QMenu(item.text, menu);
            AddItems(popup, item.children, actionFor);
            if (auto *m = qobject_cast<QMenu *>(menu))
                m->addMenu(popup);
            else if (auto *bar = qobject_cast<QMenuBar *>(menu))
                bar->addMenu(popup);
            continue;
        }
        // An item whose id has no action is left out of the menu.
        QAction *action = actionFor ? actionFor(item.id) : nullptr;
        if (!action)
            continue;
        // The action is shared with its other users, so a text it already has is kept.
        if (action->text().isEmpty())
            action->setText(item.text);
        if (item.checkable)
            action->setCheckable(true);
        // Keeps Qt on macOS from moving the item to the application menu because of its text.
        action->setMenuRole(QAction::NoRole);
        menu->addAction(action);
    }
}

} // namespace

QPixmap Resources::Bitmap(int id) {
    return Bitmap(QString::number(id));
}

QPixmap Resources::Bitmap(const QString &name) {
    const QString path = FindEntry(QStringLiteral(":/res/bitmaps"), name, QStringLiteral(".png"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QIcon Resources::Icon(const QString &name) {
    const QString path = FindEntry(QStringLiteral(":/res/icons"), name, QStringLiteral(".png"));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QMenuBar *BuildMenuBar(const MenuDef &menu, const std::function<QAction *(int id)> &actionFor,
                       QWidget *parent) {
    auto *bar = new QMenuBar(parent);
    AddItems(bar, menu.children, actionFor);
    return bar;
}

QList<QPair<QKeySequence, int>> Keys(const AccelTable &table) {
    QList<QPair<QKeySequence, int>> keys;
    for (const AccelEntry &e : table.entries) {
        const QKeySequence seq = QKeySequence::fromString(e.key, QKeySequence::PortableText);
        // An accelerator is one key; text Qt cannot read gives an unknown key, which is left out.
        if (seq.count() == 1 && !seq.toString(QKeySequence::PortableText).isEmpty())
            keys.append({seq, e.id});
    }
    return keys;
}

QDialog *LoadDialog(const QString &name, QWidget *parent) {
    const QString path = Resources::DialogTemplatePath(name);
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    QWidget *w = loader.load(&file, parent);
    auto *dialog = qobject_cast<QDialog *>(w);
    // A template whose top widget is no dialog is deleted here, since it would otherwise stay
    // behind as a child of parent.
    if (!dialog) {
        delete w;
        return nullptr;
    }
    return dialog;
}
