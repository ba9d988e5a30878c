#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QIcon;
class QPixmap;
QT_END_NAMESPACE

// One item of a menu: a command, a separator, or a popup holding further items.
struct MenuDef {
    QString text; // with its & mnemonic; the shortcut text comes from the accelerator table in force
    int id = 0;   // command id; 0 for a popup and a separator
    bool separator = false;
    bool checkable = false;
    QList<MenuDef> children;

    bool IsPopup() const { return id == 0 && !separator; }
};

struct AccelEntry {
    QString key; // QKeySequence portable text, e.g. "Ctrl+O"
    int id = 0;
};

struct AccelTable {
    QString name;
    QList<AccelEntry> entries;
};

// The program's resources, looked up by name as the windows ask for them. Names compare without regard
// to case. The picture and icon lookups are defined by the window library (resource_ui.cpp).
class Resources {
public:
    // "QWKMENU"; the returned item is the menu bar, its children the top-level popups.
    static const MenuDef *Menu(const QString &name);
    static const AccelTable *Accelerators(const QString &name);
    static QStringList AcceleratorTableNames();

    // The status-line hint of a command id, or of kGeneralHintId; empty for any other number.
    static QString String(int id);

    static QStringList DialogNames();
    static bool HasDialog(const QString &name);
    // ":/dialogs/<name>.ui" when that template exists, else empty.
    static QString DialogTemplatePath(const QString &name);

    // Raw data stored at ":/res/<type>/<name>"; empty when missing.
    static QByteArray Data(const QString &type, const QString &name);

    // Commands whose windows do not exist yet; they stay disabled whatever a context enables.
    static bool NotBuiltYet(int id);
    static const QList<int> &NotBuiltYetIds();

    // Window library only.
    static QPixmap Bitmap(int id);
    static QPixmap Bitmap(const QString &name);
    static QIcon Icon(const QString &name);
};
