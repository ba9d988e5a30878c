/*
 * Checks what the resource lookups turn into on screen: pictures, icons, key sequences, a menu bar
 * and dialogs. InitResources() runs first, then each test asks Resources for an item by name or
 * number and inspects the Qt object made from it. Keys() turns an accelerator table into key
 * sequences with command ids, and BuildMenuBar() asks a callback for the action of each command.
 * The menu tests supply that callback themselves, so they can see which ids are requested and what
 * is done to the actions.
 */
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Kept by hand: a new accelerator table has to be added here before the loops below cover it.
QStringList AllTableNames() {
    return {"RavlenCommands", "ListConfCommands", "AccRead",      "AccReadRep",
            "ACCWrite",       "ListCommands",     "AnsiCommands", "AccListAttachments"};
}

// Brightness from 0 to 255, ignoring alpha, so the bevel tests can simply ask for lighter or
// darker.
int Gray(QRgb c) {
    return qGray(c);
}

} // namespace

// Qt Test runs every private slot as a test. A slot ending in _data fills the rows for the test of
// the same name, which then runs once per row.
class TestResourceUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test, so every lookup below comes after it.
    void initTestCase() { InitResources(); }

    void bitmapsLoadWithTheirSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("status background") << "100" << QSize(64, 20);
        QTest::newRow("status separator") << "101" << QSize(10, 20);
        QTest::newRow("about picture") << "About" << QSize(240, 150);
        QTest::newRow("about picture, any case") << "ABOUT" << QSize(240, 150);
    }
    void bitmapsLoadWithTheirSizes() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QPixmap p = Resources::Bitmap(name);
        QVERIFY(!p.isNull());
        QCOMPARE(p.size(), size);
    }

    // The number 100 and the text "100" must lead to the same pixels. Unknown numbers and names
    // holding a path give a null pixmap.
    void bitmapByNumberIsTheSameAsByName() {
        const QImage byId = Resources::Bitmap(100).toImage();
        QVERIFY(!byId.isNull());
        QCOMPARE(byId, Resources::Bitmap("100").toImage());
        QVERIFY(Resources::Bitmap(4242).isNull());
        QVERIFY(Resources::Bitmap("../images/100").isNull());
    }

    void statusBackgroundIsALightRaisedStrip() {
        const QImage img = Resources::Bitmap(100).toImage();
        QCOMPARE(img.size(), QSize(64, 20));
        // The middle columns are stretched over the whole width: each row must be one colour there.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 5; x <= 24; ++x)
                QVERIFY2(img.pixel(x, y) == img.pixel(5, y),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        // The reference for all four edges, taken in the stretched columns and halfway down, away
        // from any edge.
        const int face = Gray(img.pixel(12, 10));
        // Limits on both sides leave room for an edge that is lighter than the face and one that
        // is darker.
        QVERIFY2(face >= 170 && face <= 230, "the face is light grey");
        QVERIFY(Gray(img.pixel(12, 0)) > face);  // lit top edge
        QVERIFY(Gray(img.pixel(12, 19)) < face); // shaded bottom edge
        QVERIFY(Gray(img.pixel(0, 10)) > face);  // lit left edge
        QVERIFY(Gray(img.pixel(62, 10)) < face); // shaded right edge
    }

    // A dark column directly beside a light one looks like a line pressed into the face.
    void separatorIsAGroove() {
        const QImage img = Resources::Bitmap(101).toImage();
        QCOMPARE(img.size(), QSize(10, 20));
        const int face = Gray(img.pixel(1, 10));
        QVERIFY(Gray(img.pixel(4, 10)) < face);
        QVERIFY(Gray(img.pixel(5, 10)) > face);
    }

    void iconsLoadAt32Pixels_data() {
        QTest::addColumn<QString>("name");
        for (const char *n : {"aaa", "File_Cabinet2", "Blue_File", "Attach_Icon", "AttachNotFound",
                              "AttachError", "blue_file"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void iconsLoadAt32Pixels() {
        QFETCH(QString, name);
        const QIcon icon = Resources::Icon(name);
        QVERIFY(!icon.isNull());
        // pixmap() could scale another size down to 32 pixels, so the icon must list this size
        // itself.
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        const QImage img = icon.pixmap(32, 32).toImage();
        QCOMPARE(img.size(), QSize(32, 32));
        // Drawn icons: the corner is see-through and the centre is not.
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        QVERIFY(qAlpha(img.pixel(16, 16)) > 0);
    }

    // Compares each of the 15 pairs once, which catches two names that lead to the same picture.
    void iconsDiffer() {
        const QStringList names{"aaa",         "File_Cabinet2",  "Blue_File",
                                "Attach_Icon", "AttachNotFound", "AttachError"};
        for (int i = 0; i < names.size(); ++i)
            for (int j = i + 1; j < names.size(); ++j)
                QVERIFY2(Resources::Icon(names[i]).pixmap(32).toImage() !=
                             Resources::Icon(names[j]).pixmap(32).toImage(),
                         qPrintable(names[i] + " = " + names[j]));
    }

    void unknownIconIsNull() { QVERIFY(Resources::Icon("NoSuchIcon").isNull()); }

    void everyAcceleratorKeyParsesToOneKey() {
        for (const QString &n : AllTableNames()) {
            const AccelTable *t = Resources::Accelerators(n);
            QVERIFY(t);
            const auto keys = Keys(*t);
            // Nothing is dropped: every key text is one that Qt reads.
            QCOMPARE(keys.size(), t->entries.size());
            // Walking both lists by one index relies on the size check above and on Keys() keeping
            // the order of the table.
            for (int i = 0; i < keys.size(); ++i) {
                QCOMPARE(keys[i].first.count(), 1);
                // The table must spell a key just as Qt writes it back. "ctrl+o" would be read,
                // but it returns as "Ctrl+O" and fails here.
                QCOMPARE(keys[i].first.toString(QKeySequence::PortableText), t->entries[i].key);
                QCOMPARE(keys[i].second, t->entries[i].id);
            }
        }
    }

    void noTableBindsAKeySequenceTwice() {
        for (const QString &n : AllTableNames()) {
            const auto keys = Keys(*Resources::Accelerators(n));
            QSet<int> seen;
            for (const auto &k : keys) {
                // Key and modifiers in one number, so two spellings of the same key count as one.
                // The first element is enough because the test above allows one key per sequence.
                const int combined = k.first[0].toCombined();
                QVERIFY2(!seen.contains(combined), qPrintable(n + ": " + k.first.toString()));
                seen.insert(combined);
            }
        }
    }

    void keysLeaveOutTextQtCannotRead_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain") << "Ctrl+O" << true;
        QTest::newRow("function key") << "Shift+F4" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("unknown key") << "Ctrl+Nonsense" << false;
        // Qt reads this as a valid sequence of two keys, but an accelerator is a single key, so
        // Keys() leaves it out.
        QTest::newRow("two keys") << "Ctrl+K, Ctrl+C" << false;
    }
    void keysLeaveOutTextQtCannotRead() {
        QFETCH(QString, key);
        QFETCH(bool, kept);
        // The F1 entry is readable in every row, so the result is never empty and last() may be
        // called. It also shows that dropping one entry leaves the next one alone.
        const AccelTable t{"Test", {{key, cm_OpenPacket}, {"F1", cm_HelpTopic}}};
        const auto keys = Keys(t);
        QCOMPARE(keys.size(), kept ? 2 : 1);
        QCOMPARE(keys.last().second, cm_HelpTopic);
    }

    void menuBarUsesTheGivenActions() {
        QMap<int, QAction *> actions;
        // Owns the actions. It is declared before the bar and so destroyed after it, which keeps
        // the actions alive as long as the bar shows them.
        QObject owner;
        int requests = 0;
        // The return type is spelled out because nullptr and a QAction pointer would be deduced as
        // different types.
        auto actionFor = [&](int id) -> QAction * {
            ++requests;
            if (id == cm_HelpOnHelp)
                return nullptr; // a command the caller does not offer is left out
            // Looking up a new id puts a null pointer into the map, which the reference then
            // fills. The refused command returned earlier, so it never gets a place in the map.
            QAction *&a = actions[id];
            if (!a) {
                a = new QAction(&owner);
                // A text set before the builder sees the action must survive, while an action
                // without one takes the text of the menu.
                if (id == cm_About)
                    a->setText("Custom About");
            }
            return a;
        };
        std::unique_ptr<QMenuBar> bar(BuildMenuBar(*Resources::Menu("QWKMENU"), actionFor));
        QVERIFY(bar);
        const QList<QAction *> tops = bar->actions();
        QCOMPARE(tops.size(), Resources::Menu("QWKMENU")->children.size());
        for (QAction *top : tops)
            QVERIFY(top->menu());
        QCOMPARE(tops.at(7)->text().remove(u'&'), QStringLiteral("Window"));
        QVERIFY(tops.at(7)->menu()->actions().contains(actions.value(cm_TileChildren)));

        QCOMPARE(actions.value(cm_OpenPacket)->text(), QStringLiteral("&Open Packet..."));
        QCOMPARE(actions.value(cm_About)->text(), QStringLiteral("Custom About"));
        // The callback makes plain actions, so being checkable can only come from the menu
        // definition.
        QVERIFY(actions.value(cm_SortByThread)->isCheckable());
        QVERIFY(actions.value(cm_ToggleWindowPositions)->isCheckable());
        QVERIFY(!actions.value(cm_OpenPacket)->isCheckable());
        QVERIFY(!actions.contains(cm_HelpOnHelp));
        // Every menu command asks for its action once, so the same action never shows twice.
        QCOMPARE(requests, actions.size() + 1);

        const QList<QAction *> help = tops.last()->menu()->actions();
        QVERIFY(help.contains(actions.value(cm_About)));
        QVERIFY(std::any_of(help.begin(), help.end(), [](QAction *a) { return a->isSeparator(); }));
    }

    void menuShowsTheShortcutOfTheTableInForce() {
        QMap<int, QAction *> actions;
        QObject owner;
        auto actionFor = [&](int id) {
            QAction *&a = actions[id];
            if (!a)
                a = new QAction(&owner);
            return a;
        };
        std::unique_ptr<QMenuBar> bar(BuildMenuBar(*Resources::Menu("QWKMENU"), actionFor));
        // Shortcuts are set after the bar is built, on the same actions the menu holds. Commands
        // with a key but no menu item have no action here and are passed over.
        for (const auto &k : Keys(*Resources::Accelerators("RavlenCommands")))
            if (QAction *a = actions.value(k.second))
                a->setShortcut(k.first);
        QCOMPARE(actions.value(cm_OpenPacket)->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(actions.value(cm_Exit)->shortcut(), QKeySequence("Alt+X"));
        // The menu text itself carries no key: it follows whichever table is in force.
        QVERIFY(!actions.value(cm_OpenPacket)->text().contains(u'\t'));
    }

    void aboutDialogLoadsWithItsControls() {
        QVERIFY(Resources::HasDialog("About2"));
        QVERIFY(Resources::HasDialog("about2"));
        // Any spelling is accepted, but the path carries the stored one, since Qt resource paths
        // are case-sensitive.
        QCOMPARE(Resources::DialogTemplatePath("ABOUT2"), QStringLiteral(":/dialogs/About2.ui"));
        std::unique_ptr<QDialog> dlg(LoadDialog("About2"));
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("About"));
        QVERIFY(FindControl<QFrame>(dlg.get(), 100));
        QVERIFY(FindControl<QFrame>(dlg.get(), 101));
        QVERIFY(FindControl<QLabel>(dlg.get(), 108));
        QPushButton *ok = FindControl<QPushButton>(dlg.get(), 1);
        QPushButton *credits = FindControl<QPushButton>(dlg.get(), 103);
        QVERIFY(ok);
        QVERIFY(credits);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(credits->text(), QStringLiteral("&Credits"));
        QVERIFY(ok != credits);
        // FindControl() needs both the number and the type to fit.
        QVERIFY(!FindControl<QPushButton>(dlg.get(), 100)); // the id belongs to a frame, not a button
        QVERIFY(!FindControl<QWidget>(dlg.get(), 998));
        QVERIFY(!FindControl<QWidget>(nullptr, 1));
    }

    void aboutOkButtonClosesTheDialog() {
        std::unique_ptr<QDialog> dlg(LoadDialog("About2"));
        QVERIFY(dlg);
        // Without show() the last check would hold even if the click did nothing.
        dlg->show();
        QPushButton *ok = FindControl<QPushButton>(dlg.get(), 1);
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY(!dlg->isVisible());
    }

    void dialogGetsTheParent() {
        QWidget owner;
        // A plain pointer, because the parent deletes the dialog when it goes out of scope.
        QDialog *dlg = LoadDialog("About2", &owner);
        QVERIFY(dlg);
        QCOMPARE(dlg->parentWidget(), &owner);
        // Despite its parent the dialog must stay a window of its own and not be embedded as a
        // child widget.
        QVERIFY(dlg->isWindow());
    }

    void missingDialogLoadsNothing() {
        QVERIFY(!LoadDialog("NoSuchDialog"));
        QVERIFY(!LoadDialog("../dialogs/About2"));
        // A known name whose template is not made yet loads nothing; every one is made now.
        for (const QString &name : Resources::DialogNames())
            if (!Resources::HasDialog(name)) {
                // A listed name without a template only warns; what is tested is that loading it
                // gives null.
                qWarning("dialog template missing: %s", qPrintable(name));
                QVERIFY(!LoadDialog(name));
            }
    }

    void dataReadsStoredBytes() {
        // The file in the source tree is the reference: the stored bytes must be equal to it, not
        // merely decode to the same picture.
        QFile f(QStringLiteral(RAVLEN_SOURCE_DIR "/res/images/100.png"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(Resources::Data("bitmaps", "100.png"), f.readAll());
        QVERIFY(Resources::Data("bitmaps", "nothing.png").isEmpty());
        QVERIFY(Resources::Data("ToolBarData", "NoSuchBar").isEmpty());
    }
};

// Widgets and pixmaps need a full QApplication, which this macro creates.
QTEST_MAIN(TestResourceUi)
#include "tst_resource_ui.moc"
