/*
 * Lists directories in a list widget and runs a modal dialog that lets the user walk through them.
 * Each directory line carries its full path as item data, so a double click needs no parsing of
 * the visible text. PickDirectory keeps the directory now shown in a local variable and copies it
 * to the caller's path only when the dialog is accepted.
 */
#include "packet/directory_picker.h"

#include "platform/file_lookup.h"
#include "platform/paths.h"
#include "res/resource_ui.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QWindow>

#include <memory>

namespace {

constexpr int kDirectoryRole = Qt::UserRole;

// File lines never get this role, and that is how DirectoryOfItem tells them apart: for them it
// returns an empty string.
void AddDirectory(QListWidget *list, const QString &text, const QString &path) {
    auto *item = new QListWidgetItem(QLatin1Char('[') + text + QLatin1Char(']'), list);
    item->setData(kDirectoryRole, path);
}

} // namespace

void FillDirectoryList(QListWidget *list, const QString &dir, bool withFiles) {
    FillDirectoryList(list, dir, withFiles, QString());
}

void FillDirectoryList(QListWidget *list, const QString &dir, bool withFiles, const QString &filePattern) {
    list->clear();
    const QDir d(dir);
    // The root has no parent to enter. Elsewhere cleanPath resolves the parent at once, so
    // "/a/b/.." is stored as "/a" and paths don't grow with each step up.
    if (!d.isRoot())
        AddDirectory(list, QStringLiteral(".."), QDir::cleanPath(d.absoluteFilePath(QStringLiteral(".."))));
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    for (const QString &name : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, order))
        AddDirectory(list, name, QDir::cleanPath(d.absoluteFilePath(name)));
    if (withFiles)
        for (const QString &name : d.entryList(QDir::Files, order))
            if (filePattern.isEmpty() || MatchesWildcard(filePattern, name))
                new QListWidgetItem(name, list);
}

QString DirectoryOfItem(const QListWidgetItem *item) {
    return item ? item->data(kDirectoryRole).toString() : QString();
}

// The fallback is returned as given, neither checked nor made absolute.
QString ExistingDirectory(const QString &path, const QString &fallback) {
    if (path.isEmpty())
        return fallback;
    const QFileInfo info(path);
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : fallback;
}

bool PickDirectory(QWidget *parent, QString &path, const QString &prompt, bool disableOwner) {
    // owner stays null when disabling wasn't asked for or the parent has no parent; the dialog is
    // then an ordinary child of parent.
    QWidget *owner = disableOwner && parent ? parent->parentWidget() : nullptr;
    // A disabled widget disables everything under it: a picker that disables its owner must not be
    // its child, so it only stays above the parent's window.
    const std::unique_ptr<QDialog> dialog(
        LoadDialog(QStringLiteral("DIRECTORYPICKER"), owner ? nullptr : parent));
    if (dialog && owner) {
        dialog->setWindowModality(Qt::ApplicationModal);
        // Asking for the window id forces the native window to exist; before that windowHandle()
        // is null and no transient parent can be set.
        dialog->winId();
        if (QWindow *above = parent->window()->windowHandle())
            dialog->windowHandle()->setTransientParent(above);
    }
    auto *list = FindControl<QListWidget>(dialog.get(), kDirectoryListId);
    auto *shown = FindControl<QLabel>(dialog.get(), kDirectoryTextId);
    if (!list || !shown)
        return false;
    dialog->setWindowTitle(prompt);

    QString current = ExistingDirectory(path, QDir::currentPath());
    const auto show = [&](const QString &dir, bool withFiles) {
        current = dir;
        FillDirectoryList(list, dir, withFiles);
        shown->setText(QDir::toNativeSeparators(dir));
    };
    show(current, true);
    QObject::connect(list, &QListWidget::itemDoubleClicked, dialog.get(), [&](QListWidgetItem *item) {
        // The path is taken out of the item first, because show clears the list and so deletes the
        // clicked item.
        const QString dir = DirectoryOfItem(item);
        if (!dir.isEmpty() && QFileInfo(dir).isDir())
            show(dir, false);
    });

    if (owner)
        owner->setEnabled(false);
    const int result = dialog->exec();
    // Enabled again before the result is looked at, so Cancel restores the owner too.
    if (owner)
        owner->setEnabled(true);
    if (result != QDialog::Accepted)
        return false;
    path = StripTrailingSeparator(current);
    return true;
}
