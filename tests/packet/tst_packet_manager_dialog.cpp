/*
 * Drives the packet manager dialog, the packet options dialog and the directory picker with real
 * mouse and key events, then checks the files, settings and message boxes they leave behind.
 * init() gives each test a fresh temporary home directory, an AppState with known settings and a
 * ScriptedPrompter that records boxes and plays queued answers. The manager is mostly shown
 * without blocking and clicked directly. Calls that run a modal dialog block until it closes, so a
 * ModalDriver has to be set up before such a call and does its clicking from a timer. Expected
 * settings are read back from disk as well as from AppState.
 */
#include "app/settings.h"
#include "packet/directory_picker.h"
#include "packet/packet_list_model.h"
#include "packet/packet_manager_dialog.h"
#include "packet/packet_options_dialog.h"
#include "platform/help.h"
#include "platform/ini_file.h"
#include "res/resource_ui.h"
#include "support/scripted_prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <memory>

// Test data columns need a type known to Qt's meta-type system, and deletesReplyPacket_data() has
// a PromptIcon column. The macro specialises a Qt template, so it has to stand outside the
// anonymous namespace.
Q_DECLARE_METATYPE(PromptIcon)

namespace {

// Creates missing parent directories first, so tests can name nested paths directly. An invalid
// modified time, the default, leaves the time the system gave the file.
bool WriteFile(const QString &path, const QByteArray &data, const QDateTime &modified = QDateTime()) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // The data is flushed before the time is set, because buffered bytes written later, on close,
    // would move the modification time to now and upset the tests that sort by age.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush())
        return false;
    return !modified.isValid() || f.setFileTime(modified, QFileDevice::FileModificationTime);
}

// A file that cannot be opened gives "<missing>", so a failed comparison tells an absent file from
// an empty one.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lists plain files only, sorted by name. Directories are left out, which deletesPacket() relies
// on when it swaps a packet for a directory.
QStringList FilesIn(const QString &dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Builds one 83-byte record: id at offset 0, name at 9, packet at 48, with zeros between. Each
// replace() swaps as many bytes as it inserts, so the length stays 83 as long as the fields fit:
// "HOMEBBS" fills bytes 0 to 6 and leaves 7 and 8 zero. An id longer than 9 bytes or a name longer
// than 39 would run into the next field.
QByteArray BbsRecord83(const QByteArray &id, const QByteArray &name, const QByteArray &packet) {
    QByteArray r(83, '\0');
    r.replace(0, id.size(), id);
    r.replace(9, name.size(), name);
    r.replace(48, packet.size(), packet);
    return r;
}

// Runs act on the next modal dialog of that name, once it is up.
class ModalDriver : public QObject {
public:
    // Construct it before the call that opens the dialog. That call blocks in its own event loop,
    // and it is this loop that fires the timer and lets act run.
    ModalDriver(QString name, std::function<void(QDialog *)> act)
        : Name(std::move(name)), Act(std::move(act)) {
        connect(&Poll, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Another modal dialog, or one not yet visible, is left alone and looked at again on
            // the next tick.
            if (!dialog || dialog->objectName() != Name || !dialog->isVisible())
                return;
            // Polling stops before act runs, since act can process events itself and a further
            // tick would start it a second time on the same dialog.
            Poll.stop();
            Seen = true;
            // Act normally closes the dialog, which may also destroy it, so the check afterwards
            // goes through a pointer that turns null on deletion.
            const QPointer<QDialog> guard(dialog);
            Act(dialog);
            // A step that failed must not leave the test waiting on the dialog.
            if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard)
                guard->reject();
        });
        Poll.start(5);
    }
    // Tests check this after the blocking call. Without it, a dialog that never appeared would
    // skip every step in act unnoticed.
    bool Seen = false;

private:
    QString Name;
    std::function<void(QDialog *)> Act;
    QTimer Poll;
};

// Keeps the context numbers it is asked to show instead of opening any help. Tests install it with
// SetHelp() and take it out again before it goes out of scope.
class RecordingHelp : public HelpViewer {
public:
    void ShowContext(int context) override { Contexts << context; }
    QList<int> Contexts;
};

// Clicks a button where a user would: on its indicator or face.
void Click(QAbstractButton *button) {
    // A failed check returns from Click() alone: the failure is recorded, but the caller carries
    // on with its next step.
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    // Check boxes and radio buttons can be wider than their visible content, where the middle may
    // not react. At most 8 pixels from the left edge hits the indicator: a box 200 wide and 20
    // high is clicked at (8, 10), a button 10 wide at x = 5.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(qMin(8, button->width() / 2), button->height() / 2));
}

QStringList Items(const QListWidget *list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Matches the whole text, brackets included, and returns the first match or null. The item still
// belongs to the list.
QListWidgetItem *ItemNamed(const QListWidget *list, const QString &text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return list->item(i);
    return nullptr;
}

void DoubleClickItem(QListWidget *list, const QString &text) {
    QListWidgetItem *item = ItemNamed(list, text);
    QVERIFY2(item, qPrintable(text));
    // The position is worked out before any click, because the double click may refill the list
    // and delete the item. The rectangle is in viewport coordinates, so the events below go to the
    // viewport too.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so rows share no files, settings or
// recorded boxes. A slot ending in _data fills the table for the slot of the same name.
class TestPacketManagerDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensPacketByDoubleClick();
    void okRenamesFreshPacket_data();
    void okRenamesFreshPacket();
    void deletesPacket_data();
    void deletesPacket();
    void deletesReplyPacket_data();
    void deletesReplyPacket();
    void refusesWithoutSelection_data();
    void refusesWithoutSelection();
    void tickleAndHelpButtons();
    void storesSortAndKeepHoweverItEnds_data();
    void storesSortAndKeepHoweverItEnds();
    void renameButtonRenamesPacket_data();
    void renameButtonRenamesPacket();
    void optionsDialogWritesSettings_data();
    void optionsDialogWritesSettings();
    void optionsFromManagerUpdateKeepBox();
    void directoryListChangesDirectory();
    void pickDirectory_data();
    void pickDirectory();
    void pickDirectoryDisablesOwner_data();
    void pickDirectoryDisablesOwner();

private:
    // This and the paths built on it are valid only between init() and cleanup(), while HomeDir
    // exists.
    QString Home() const { return HomeDir->path(); }
    QString Qwk() const { return Home() + "/qwk"; }
    QString Rep() const { return Home() + "/rep"; }
    QString IniPath() const { return Home() + "/RAVLEN.INI"; }
    QString IniValue(const QString &key) const {
        return IniFile::ReadString(IniPath(), "Ravlen", key, "<none>");
    }
    // Both list options are set to -1 before reading, a value no test stores. A -1 in the result
    // therefore means that the file did not supply the option, which a plain default could hide.
    CfgData CfgOnDisk() const {
        CfgData data = CfgData::Defaults(kDefaultCaptionHeight);
        data.PacketListOption = -1;
        data.PacketListOption2 = -1;
        ReadCfgFile(Home() + "/RAVLEN.CFG", data);
        return data;
    }
    // A manager on the packet directory, shown as the user sees it.
    std::unique_ptr<TPacketManagerDialog> OpenManager() {
        auto manager = std::make_unique<TPacketManagerDialog>(nullptr, *State, Qwk());
        // Shown with show() rather than run modally, so control comes back and the test can click
        // and look at the dialog step by step.
        manager->Dialog()->show();
        return manager;
    }
    static QListView *PacketList(TPacketManagerDialog &m) {
        return FindControl<QListView>(m.Dialog(), TPacketManagerDialog::kPacketListId);
    }
    // Compares the file name role, not the visible line, which can carry more than the name, such
    // as the trailing " R" of a packet with replies. Returns -1 if the file is not listed.
    static int RowOf(TPacketManagerDialog &m, const QString &fileName) {
        QAbstractItemModel *model = PacketList(m)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(PacketListModel::kFileNameRole).toString() == fileName)
                return row;
        return -1;
    }
    // Reports the selected row, not the view's current index, and -1 when nothing is selected.
    static int CurrentRow(TPacketManagerDialog &m) {
        const QModelIndexList selected = PacketList(m)->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.front().row();
    }
    static QStringList ListedNames(TPacketManagerDialog &m) {
        QStringList names;
        QAbstractItemModel *model = PacketList(m)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data(PacketListModel::kFileNameRole).toString();
        return names;
    }
    // The row's rectangle depends on the view's layout, so the manager must already be shown, as
    // OpenManager() does.
    static void ClickRow(TPacketManagerDialog &m, int row) {
        QListView *view = PacketList(m);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    static QPushButton *Button(TPacketManagerDialog &m, int id) {
        return FindControl<QPushButton>(m.Dialog(), id);
    }

    std::unique_ptr<QTemporaryDir> HomeDir;
    std::unique_ptr<AppState> State;
    // Never handed to a dialog by the tests: it takes effect by being constructed, and has to
    // exist before the first box can appear.
    std::unique_ptr<ScriptedPrompter> Prompts;
};

void TestPacketManagerDialog::initTestCase() {
    InitResources();
}

void TestPacketManagerDialog::init() {
    HomeDir = std::make_unique<QTemporaryDir>();
    // Has to be set before AppState is constructed, which takes its program directory from it.
    qputenv("RAVLEN_HOME", QFile::encodeName(Home()));
    State = std::make_unique<AppState>();
    // Confirms that the state points into the temporary directory, so that the settings files read
    // by CfgOnDisk() and IniValue() are those of this test.
    QCOMPARE(State->ProgramDir, Home());
    // The common starting point: confirmations on, no automatic renaming, sorting by name (2) and
    // the keep box off (0). Tests change only what they are about.
    State->Run.QwkDir = Qwk();
    State->Cfg.RepPath = Rep();
    State->Cfg.ConfirmationMessages = true;
    State->Cfg.RenameQWK = false;
    State->Cfg.DaysToKeepQwk = 0;
    State->Data.PacketListOption = 2;
    State->Data.PacketListOption2 = 0;
    QVERIFY(QDir().mkpath(Qwk()));
    QVERIFY(QDir().mkpath(Rep()));
    Prompts = std::make_unique<ScriptedPrompter>();
}

// Takes things down in reverse order of init(), so the state is gone before the directory it
// points to is removed. Qt Test also calls this after a failed test.
void TestPacketManagerDialog::cleanup() {
    Prompts.reset();
    State.reset();
    qunsetenv("RAVLEN_HOME");
    HomeDir.reset();
}

void TestPacketManagerDialog::opensPacketByDoubleClick() {
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(WriteFile(Qwk() + "/ALPHA.QWA", "a", now.addDays(-2)));
    QVERIFY(WriteFile(Qwk() + "/BRAVO.QWA", "b", now.addDays(-1)));
    QVERIFY(WriteFile(Qwk() + "/CHARLIE.QWA", "c", now.addDays(-3)));
    // Option 1 sorts newest first. With ages of 2, 1 and 3 days the order becomes BRAVO, ALPHA,
    // CHARLIE, which differs from the order by name.
    State->Data.PacketListOption = 1;

    QStringList shown;
    ModalDriver driver("FileOpen", [&](QDialog *dialog) {
        auto *view = FindControl<QListView>(dialog, TPacketManagerDialog::kPacketListId);
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data(PacketListModel::kFileNameRole).toString();
        // ALPHA.QWA sits in row 1 here, so a dialog that simply returned its first line would fail
        // the test.
        const QPoint at = view->visualRect(model->index(shown.indexOf("ALPHA.QWA"), 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    });
    // Blocks until the driver's double click has closed the dialog. The chosen path comes back
    // both as the result and in State->Run.PacketPath.
    const QString chosen = ChoosePacketFile(nullptr, *State);
    QVERIFY(driver.Seen);
    QCOMPARE(shown, (QStringList{"BRAVO.QWA", "ALPHA.QWA", "CHARLIE.QWA"}));
    QCOMPARE(chosen, Qwk() + "/ALPHA.QWA");
    QCOMPARE(State->Run.PacketPath, chosen);
    QCOMPARE(Prompts->Boxes().size(), size_t(0));
    QCOMPARE(CfgOnDisk().PacketListOption, qint16(1));
}

// An empty box column means that no message may appear. The others column lists files that already
// occupy possible new names.
void TestPacketManagerDialog::okRenamesFreshPacket_data() {
    QTest::addColumn<QString>("packet");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<bool>("renameQwk");
    QTest::addColumn<bool>("clickKeep");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("box");
    QTest::newRow("QWK becomes QWA") << "MYBBS.QWK" << QStringList{} << true << false << "MYBBS.QWA"
                                     << "";
    QTest::newRow("QWA taken: QWB") << "MYBBS.QWK" << QStringList{"MYBBS.QWA"} << true << false << "MYBBS.QWB"
                                    << "";
    QTest::newRow("a QWA is opened as it is") << "MYBBS.QWA" << QStringList{} << true << false << "MYBBS.QWA"
                                              << "";
    // RenameQWK is on here as well, so the row shows that a checked keep box wins over that
    // setting.
    QTest::newRow("keep box checked: no renaming")
        << "MYBBS.QWK" << QStringList{} << true << true << "MYBBS.QWK"
        << "";
    QTest::newRow("RenameQWK off") << "MYBBS.QWK" << QStringList{} << false << false << "MYBBS.QWK"
                                   << "";
    // Occupies all 25 extensions from QWA to QWZ except QWK, which is the packet's own name.
    // Together they use up the 26 letters, so no free name is left.
    QStringList all;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (c != 'K')
            all << QStringLiteral("MYBBS.QW") + QLatin1Char(c);
    QTest::newRow("every name taken: message, old name") << "MYBBS.QWK" << all << true << false << "MYBBS.QWK"
                                                         << "Auto renaming of QWK packet was not successful.";
}

void TestPacketManagerDialog::okRenamesFreshPacket() {
    QFETCH(QString, packet);
    QFETCH(QStringList, others);
    QFETCH(bool, renameQwk);
    QFETCH(bool, clickKeep);
    QFETCH(QString, expected);
    QFETCH(QString, box);
    QVERIFY(WriteFile(Qwk() + "/" + packet, "the packet"));
    for (const QString &name : others)
        QVERIFY(WriteFile(Qwk() + "/" + name, "older packet"));
    // A companion file in Sav under the packet's name. It has to follow the packet: after
    // MYBBS.QWK becomes MYBBS.QWA, Sav must hold MYBBS.QWA and nothing else.
    QVERIFY(WriteFile(Home() + "/Sav/" + packet, QByteArray(10, '\1')));
    State->Cfg.RenameQWK = renameQwk;

    auto manager = OpenManager();
    // init() leaves the keep option at 0, so one click turns the box on.
    if (clickKeep)
        Click(FindControl<QCheckBox>(manager->Dialog(), TPacketManagerDialog::kKeepId));
    ClickRow(*manager, RowOf(*manager, packet));
    Click(Button(*manager, TPacketManagerDialog::kOkId));

    QCOMPARE(manager->Dialog()->result(), int(QDialog::Accepted));
    QCOMPARE(State->Run.PacketPath, Qwk() + "/" + expected);
    // The content tells the packet from the "older packet" files, so opening or overwriting a
    // neighbour would show up here.
    QCOMPARE(ReadFile(Qwk() + "/" + expected), QByteArray("the packet"));
    QCOMPARE(FilesIn(Home() + "/Sav"), QStringList{expected});
    // Renaming must neither leave a copy nor remove a neighbour: with QWA taken there are 1 + 1 =
    // 2 files, and with every name taken 25 + 1 = 26.
    QCOMPARE(FilesIn(Qwk()).size(), others.size() + 1);
    if (box.isEmpty()) {
        QCOMPARE(Prompts->Boxes().size(), size_t(0));
    } else {
        QCOMPARE(Prompts->Boxes().size(), size_t(1));
        QCOMPARE(Prompts->Boxes().front().caption, QStringLiteral("Error"));
        QCOMPARE(Prompts->Boxes().front().text, box);
        QCOMPARE(Prompts->Boxes().front().icon, PromptIcon::Stop);
    }
    QCOMPARE(CfgOnDisk().PacketListOption2, qint16(clickKeep ? 1 : 0));
}

void TestPacketManagerDialog::deletesPacket_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("answerOk");
    QTest::addColumn<bool>("deleteKey"); // else button 109
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<bool>("undeletable"); // the file turned into a directory after the fill
    // Deleting row 1 moves C.QWK up into row 1, and the selection stays on that row number.
    QTest::newRow("confirmed with the Delete key")
        << true << true << true << 1 << QStringList{"A.QWK", "C.QWK"} << 1 << false;
    QTest::newRow("cancelled") << true << false << true << 1 << QStringList{"A.QWK", "B.QWK", "C.QWK"} << 1
                               << false;
    QTest::newRow("button, no confirmation asked")
        << false << false << false << 0 << QStringList{"B.QWK", "C.QWK"} << 0 << false;
    // Row 2 no longer exists once two lines are left, so the selection goes to row 0 rather than
    // to the new last line.
    QTest::newRow("last line deleted: first selected")
        << false << false << true << 2 << QStringList{"A.QWK", "B.QWK"} << 0 << false;
    QTest::newRow("a packet that cannot go keeps its line")
        << false << false << true << 1 << QStringList{"A.QWK", "B.QWK", "C.QWK"} << 1 << true;
}

void TestPacketManagerDialog::deletesPacket() {
    QFETCH(bool, confirm);
    QFETCH(bool, answerOk);
    QFETCH(bool, deleteKey);
    QFETCH(int, row);
    QFETCH(QStringList, remaining);
    QFETCH(int, selectedAfter);
    QFETCH(bool, undeletable);
    for (const QString &name : QStringList{"A.QWK", "B.QWK", "C.QWK"})
        QVERIFY(WriteFile(Qwk() + "/" + name, "packet"));
    State->Cfg.ConfirmationMessages = confirm;
    // The answer is queued before the key or click, because the box is answered while that event
    // is still being handled. Without confirmation nothing is queued, as no box may appear.
    if (confirm)
        Prompts->Queue(answerOk ? PromptAnswer::Ok : PromptAnswer::Cancel);

    auto manager = OpenManager();
    const QString name = ListedNames(*manager).at(row);
    // Done after the list was filled, so the name is still listed. A directory with something in
    // it cannot be removed like a file, which makes the deletion fail.
    if (undeletable) {
        QVERIFY(QFile::remove(Qwk() + "/" + name));
        QVERIFY(QDir().mkpath(Qwk() + "/" + name + "/inside"));
    }
    ClickRow(*manager, row);
    if (deleteKey)
        QTest::keyClick(PacketList(*manager), Qt::Key_Delete);
    else
        Click(Button(*manager, TPacketManagerDialog::kDeleteId));

    // The directory keeps its line but is not a plain file. In that row the list must still show
    // A, B and C while FilesIn() finds only A and C.
    QStringList files = remaining;
    if (undeletable)
        files.removeOne(name);
    QCOMPARE(FilesIn(Qwk()), files);
    QCOMPARE(ListedNames(*manager), remaining);
    QCOMPARE(CurrentRow(*manager), selectedAfter);
    QVERIFY(manager->Dialog()->isVisible());
    QCOMPARE(Prompts->Unexpected(), 0);
    if (confirm) {
        QCOMPARE(Prompts->Boxes().size(), size_t(1));
        const ScriptedPrompter::Box &b = Prompts->Boxes().front();
        QCOMPARE(b.caption, QStringLiteral("Delete"));
        QCOMPARE(b.text, "Delete [" + name + "], are you sure?");
        QCOMPARE(b.icon, PromptIcon::Exclamation);
        QCOMPARE(b.buttons, PromptButtons::OkCancel);
    } else {
        QCOMPARE(Prompts->Boxes().size(), size_t(0));
    }
}

// Empty bbsIds means that no BBSIDS.RVL is written. "<rep>" stands for the reply directory, whose
// path is known only while the test runs.
void TestPacketManagerDialog::deletesReplyPacket_data() {
    QTest::addColumn<QByteArray>("bbsIds");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("repliesAfter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<PromptIcon>("icon");
    // Ties the packet name MYBBS to the id HOMEBBS, so the reply packet looked for is HOMEBBS.REP
    // and not MYBBS.REP.
    const QByteArray home = BbsRecord83("HOMEBBS", "Home BBS", "MYBBS");
    // Both reply files exist, and only the one named after the id may go.
    QTest::newRow("by BBS id") << home << QStringList{"HOMEBBS.REP", "MYBBS.REP"} << QStringList{"MYBBS.REP"}
                               << "Delete [<rep>/HOMEBBS.REP], are you sure?" << PromptIcon::Question;
    // With no record, the packet's own base name is used. MYBBS.QWA finds mybbs.rep in spite of
    // the case, and the message shows the name as it is on disk.
    QTest::newRow("unknown id: by file name")
        << QByteArray() << QStringList{"mybbs.rep"} << QStringList{}
        << "Delete [<rep>/mybbs.rep], are you sure?" << PromptIcon::Question;
    // A known id is not replaced by the file name: MYBBS.REP is there, yet HOMEBBS.REP is reported
    // missing and nothing is deleted.
    QTest::newRow("not found") << home << QStringList{"MYBBS.REP"} << QStringList{"MYBBS.REP"}
                               << "[<rep>/HOMEBBS.REP], was not found!" << PromptIcon::Stop;
}

void TestPacketManagerDialog::deletesReplyPacket() {
    QFETCH(QByteArray, bbsIds);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, repliesAfter);
    QFETCH(QString, text);
    QFETCH(PromptIcon, icon);
    text.replace("<rep>", Rep());
    QVERIFY(WriteFile(Qwk() + "/ALPHA.QWA", "a"));
    QVERIFY(WriteFile(Qwk() + "/MYBBS.QWA", "m"));
    if (!bbsIds.isEmpty())
        QVERIFY(WriteFile(Home() + "/BBSIDS.RVL", bbsIds));
    for (const QString &name : replies)
        QVERIFY(WriteFile(Rep() + "/" + name, "replies"));
    // The expected icon also tells the cases apart: a question needs a queued answer, while the
    // not-found box is only shown.
    const bool found = icon == PromptIcon::Question;
    if (found)
        Prompts->Queue(PromptAnswer::Ok);

    auto manager = OpenManager();
    // Sorted by name, MYBBS.QWA is row 1, below ALPHA.QWA.
    ClickRow(*manager, 1);
    // The line ends in " R" only while a matching reply packet exists, so in the not-found row the
    // flag is missing from the start.
    QCOMPARE(manager->Lines().at(1).endsWith(" R"), found);
    Click(Button(*manager, TPacketManagerDialog::kDeleteReplyId));

    QCOMPARE(Prompts->Boxes().size(), size_t(1));
    QCOMPARE(Prompts->Boxes().front().caption, QStringLiteral("Delete"));
    QCOMPARE(Prompts->Boxes().front().text, text);
    QCOMPARE(Prompts->Boxes().front().icon, icon);
    QCOMPARE(FilesIn(Rep()), repliesAfter);
    QCOMPARE(FilesIn(Qwk()), (QStringList{"ALPHA.QWA", "MYBBS.QWA"}));
    // After a deletion the list is filled again, the line before is selected and the flag is gone.
    QCOMPARE(CurrentRow(*manager), found ? 0 : 1);
    QVERIFY(!manager->Lines().at(1).endsWith(" R"));
}

void TestPacketManagerDialog::refusesWithoutSelection_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << int(TPacketManagerDialog::kOkId) << "File Open Error"
                        << "There is no file marked to open!";
    QTest::newRow("delete") << int(TPacketManagerDialog::kDeleteId) << "Error"
                            << "There is nothing marked to delete...";
    QTest::newRow("delete reply") << int(TPacketManagerDialog::kDeleteReplyId) << "Error"
                                  << "There is nothing marked to delete...";
    QTest::newRow("rename") << int(TPacketManagerDialog::kRenameId) << "Error"
                            << "There is nothing marked to rename...";
}

void TestPacketManagerDialog::refusesWithoutSelection() {
    QFETCH(int, id);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    // The packet directory is still empty, so there is no line and nothing can be selected.
    auto manager = OpenManager();
    QVERIFY(manager->Lines().isEmpty());
    Click(Button(*manager, id));
    QCOMPARE(Prompts->Boxes().size(), size_t(1));
    QCOMPARE(Prompts->Boxes().front().caption, caption);
    QCOMPARE(Prompts->Boxes().front().text, text);
    QCOMPARE(Prompts->Boxes().front().icon, PromptIcon::Stop);
    QVERIFY(manager->Dialog()->isVisible());
    // A rejected dialog also has result 0, so only together with the visibility check above does
    // this show that the dialog has not been ended.
    QCOMPARE(manager->Dialog()->result(), 0);
}

void TestPacketManagerDialog::tickleAndHelpButtons() {
    RecordingHelp help;
    SetHelp(&help);
    auto manager = OpenManager();
    Click(Button(*manager, TPacketManagerDialog::kTickleId));
    Click(Button(*manager, TPacketManagerDialog::kHelpId));
    // The viewer is a local object, so it is detached before the checks: a failing check returns
    // at once and would otherwise leave a pointer to it behind.
    SetHelp(nullptr);
    QCOMPARE(Prompts->Boxes().size(), size_t(1));
    QCOMPARE(Prompts->Boxes().front().caption, QStringLiteral("Oh, Baby"));
    QCOMPARE(Prompts->Boxes().front().text, QStringLiteral("That tickles!"));
    QCOMPARE(Prompts->Boxes().front().icon, PromptIcon::Exclamation);
    QCOMPARE(Prompts->Boxes().front().buttons, PromptButtons::Ok);
    // One entry in all, so the tickle button did not reach the help viewer.
    QCOMPARE(help.Contexts, QList<int>{1099});
    QVERIFY(manager->Dialog()->isVisible());
}

// The stored values are 2 for by name, 1 for newest first and 0 for oldest first. Each startOption
// differs from the value of its radio button, because the test first checks that the button is
// off.
void TestPacketManagerDialog::storesSortAndKeepHoweverItEnds_data() {
    QTest::addColumn<int>("startOption");
    QTest::addColumn<int>("radio");
    QTest::addColumn<bool>("clickKeep");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("stored");
    QTest::newRow("by name, Escape") << 0 << int(TPacketManagerDialog::kByNameId) << false << "escape"
                                     << QStringList{"ALPHA.QWA", "BRAVO.QWA", "CHARLIE.QWA"} << 2;
    QTest::newRow("newest first, window closed")
        << 0 << int(TPacketManagerDialog::kNewestFirstId) << true << "close"
        << QStringList{"CHARLIE.QWA", "ALPHA.QWA", "BRAVO.QWA"} << 1;
    QTest::newRow("oldest first, OK") << 2 << int(TPacketManagerDialog::kOldestFirstId) << true << "ok"
                                      << QStringList{"BRAVO.QWA", "ALPHA.QWA", "CHARLIE.QWA"} << 0;
}

void TestPacketManagerDialog::storesSortAndKeepHoweverItEnds() {
    QFETCH(int, startOption);
    QFETCH(int, radio);
    QFETCH(bool, clickKeep);
    QFETCH(QString, ending);
    QFETCH(QStringList, order);
    QFETCH(int, stored);
    const QDateTime now = QDateTime::currentDateTime();
    // Ages of 2, 3 and 1 days make the three sort orders all different: newest first gives
    // CHARLIE, ALPHA, BRAVO, and oldest first the reverse.
    QVERIFY(WriteFile(Qwk() + "/ALPHA.QWA", "a", now.addDays(-2)));
    QVERIFY(WriteFile(Qwk() + "/BRAVO.QWA", "b", now.addDays(-3)));
    QVERIFY(WriteFile(Qwk() + "/CHARLIE.QWA", "c", now.addDays(-1)));
    State->Data.PacketListOption = qint16(startOption);

    auto manager = OpenManager();
    auto *button = FindControl<QRadioButton>(manager->Dialog(), radio);
    QVERIFY(!button->isChecked());
    Click(button);
    QVERIFY(button->isChecked());
    // The list is sorted again as soon as the radio button is clicked, before the dialog ends.
    QCOMPARE(ListedNames(*manager), order);
    if (clickKeep)
        Click(FindControl<QCheckBox>(manager->Dialog(), TPacketManagerDialog::kKeepId));
    // The clicks so far have written nothing, so the values checked below can only come from
    // ending the dialog.
    QVERIFY(!QFileInfo::exists(Home() + "/RAVLEN.CFG"));

    // For "ok" no row is clicked first, so acceptance depends on a line being selected already
    // once the list is filled.
    if (ending == "escape")
        QTest::keyClick(PacketList(*manager), Qt::Key_Escape);
    else if (ending == "close")
        manager->Dialog()->close();
    else
        Click(Button(*manager, TPacketManagerDialog::kOkId));
    QCOMPARE(manager->Dialog()->result(), int(ending == "ok" ? QDialog::Accepted : QDialog::Rejected));
    const CfgData onDisk = CfgOnDisk();
    QCOMPARE(onDisk.PacketListOption, qint16(stored));
    QCOMPARE(onDisk.PacketListOption2, qint16(clickKeep ? 1 : 0));
}

void TestPacketManagerDialog::renameButtonRenamesPacket_data() {
    QTest::addColumn<QString>("typed"); // empty: keep the suggestion
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("box");
    // The suggestion is the next automatic name: MYBBS.QWK is offered as MYBBS.QWA.
    QTest::newRow("suggested name") << "" << true << QStringList{"MYBBS.QWA", "TAKEN.QWA"} << "MYBBS.QWA"
                                    << "";
    // A name without a directory keeps the packet in its own directory.
    QTest::newRow("typed bare name") << "NEWNAME.QWK" << true << QStringList{"NEWNAME.QWK", "TAKEN.QWA"}
                                     << "NEWNAME.QWK"
                                     << "";
    // An existing file is not overwritten: both files stay, the old name remains selected and an
    // error box appears.
    QTest::newRow("name taken") << "TAKEN.QWA" << true << QStringList{"MYBBS.QWK", "TAKEN.QWA"} << "MYBBS.QWK"
                                << "There was an error renaming your packet";
    QTest::newRow("cancelled") << "OTHER.QWK" << false << QStringList{"MYBBS.QWK", "TAKEN.QWA"} << "MYBBS.QWK"
                               << "";
}

void TestPacketManagerDialog::renameButtonRenamesPacket() {
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QStringList, files);
    QFETCH(QString, selected);
    QFETCH(QString, box);
    QVERIFY(WriteFile(Qwk() + "/MYBBS.QWK", "mine"));
    QVERIFY(WriteFile(Qwk() + "/TAKEN.QWA", "another"));

    auto manager = OpenManager();
    ClickRow(*manager, RowOf(*manager, "MYBBS.QWK"));
    QString suggested;
    ModalDriver driver("Rename", [&](QDialog *dialog) {
        auto *edit = FindControl<QLineEdit>(dialog, TPacketManagerDialog::kRenameEditId);
        suggested = edit->text();
        if (!typed.isEmpty()) {
            // Selecting everything makes the typed text replace the suggested full path instead of
            // being added to it.
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        // The key goes to the edit field, so this also covers Return and Escape ending the dialog
        // from there.
        QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
    Click(Button(*manager, TPacketManagerDialog::kRenameId));

    QVERIFY(driver.Seen);
    QCOMPARE(suggested, Qwk() + "/MYBBS.QWA");
    QCOMPARE(FilesIn(Qwk()), files);
    // Works with the same list as the disk check because the manager sorts by name here, as
    // FilesIn() does.
    QCOMPARE(ListedNames(*manager), files);
    QCOMPARE(ListedNames(*manager).at(CurrentRow(*manager)), selected);
    // The contents show which file is which: names alone would also match if one packet had
    // overwritten or swapped with the other.
    QCOMPARE(ReadFile(Qwk() + "/TAKEN.QWA"), QByteArray("another"));
    QCOMPARE(ReadFile(Qwk() + "/" + selected), QByteArray("mine"));
    if (box.isEmpty()) {
        QCOMPARE(Prompts->Boxes().size(), size_t(0));
    } else {
        QCOMPARE(Prompts->Boxes().size(), size_t(1));
        QCOMPARE(Prompts->Boxes().front().caption, QStringLiteral("Error"));
        QCOMPARE(Prompts->Boxes().front().text, box);
    }
    QVERIFY(manager->Dialog()->isVisible());
}

void TestPacketManagerDialog::optionsDialogWritesSettings_data() {
    QTest::addColumn<QString>("days");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("iniDays");
    QTest::addColumn<int>("keepOnDisk");
    QTest::newRow("12 days") << "12" << true << "12" << 1;
    // Text that is not a number is accepted and stored as 0, not refused.
    QTest::newRow("not a number gives 0") << "ten" << true << "0" << 1;
    QTest::newRow("blanks around a number") << " 7 " << true << "7" << 1;
    QTest::newRow("cancel writes nothing") << "12" << false << "<none>" << -1;
}

void TestPacketManagerDialog::optionsDialogWritesSettings() {
    QFETCH(QString, days);
    QFETCH(bool, accept);
    QFETCH(QString, iniDays);
    QFETCH(int, keepOnDisk);
    // Starting values that no row produces, so a setting left untouched cannot pass for one that
    // was written.
    State->Cfg.DaysToKeepQwk = 30;
    State->Cfg.RenameQWK = false;
    State->Data.PacketListOption2 = 0;
    RecordingHelp help;
    SetHelp(&help);
    QString shownDays;
    // Set to the opposite of what is expected, so they can pass only if the driver really read the
    // boxes.
    bool shownKeep = true, shownRename = true;
    ModalDriver driver("PACKET_OPT", [&](QDialog *dialog) {
        auto *keep = FindControl<QCheckBox>(dialog, 104);
        auto *rename = FindControl<QCheckBox>(dialog, 127);
        auto *edit = FindControl<QLineEdit>(dialog, 114);
        // Read before anything is clicked, to capture what the dialog shows on opening.
        shownDays = edit->text();
        shownKeep = keep->isChecked();
        shownRename = rename->isChecked();
        // This button asks for help and leaves the dialog open, as the steps after it still use
        // its controls.
        Click(FindControl<QPushButton>(dialog, 998));
        Click(keep);
        Click(rename);
        edit->selectAll();
        QTest::keyClicks(edit, days);
        // Button 1 accepts and button 2 cancels, here as in the directory picker.
        Click(FindControl<QPushButton>(dialog, accept ? 1 : 2));
    });
    const bool ok = RunPacketOptions(nullptr, *State);
    SetHelp(nullptr);

    QVERIFY(driver.Seen);
    QCOMPARE(ok, accept);
    QCOMPARE(shownDays, QStringLiteral("30"));
    QVERIFY(!shownKeep);
    QVERIFY(!shownRename);
    QCOMPARE(help.Contexts, QList<int>{kPacketOptionsHelpTopic});
    QCOMPARE(IniValue("DaysToKeepQwk"), iniDays);
    QCOMPARE(IniValue("RenameQWK"), QString(accept ? "Yes" : "<none>"));
    QCOMPARE(CfgOnDisk().PacketListOption2, qint16(keepOnDisk));
    // After a cancel the settings in memory keep their old values too, although both boxes were
    // clicked.
    QCOMPARE(State->Cfg.RenameQWK, accept);
    QCOMPARE(State->Data.PacketListOption2, qint16(accept ? 1 : 0));
}

void TestPacketManagerDialog::optionsFromManagerUpdateKeepBox() {
    auto manager = OpenManager();
    auto *keep = FindControl<QCheckBox>(manager->Dialog(), TPacketManagerDialog::kKeepId);
    QVERIFY(!keep->isChecked());
    ModalDriver driver("PACKET_OPT", [&](QDialog *dialog) {
        Click(FindControl<QCheckBox>(dialog, 104));
        Click(FindControl<QPushButton>(dialog, 1));
    });
    Click(Button(*manager, TPacketManagerDialog::kOptionsId));
    QVERIFY(driver.Seen);
    // The manager's own box follows the new setting while the manager stays open. If it did not,
    // ending the manager could store the old value again.
    QVERIFY(keep->isChecked());
    // Accepting the options writes the file at once, unlike a click on the manager's own keep box,
    // which is stored when the manager ends.
    QCOMPARE(CfgOnDisk().PacketListOption2, qint16(1));
    QVERIFY(manager->Dialog()->isVisible());
}

void TestPacketManagerDialog::directoryListChangesDirectory() {
    QVERIFY(WriteFile(Qwk() + "/TOP.QWK", "t"));
    QVERIFY(WriteFile(Qwk() + "/older/OLD.QWK", "o"));
    // Must not turn up in the directory list, which is expected to hold only "[..]" and "[older]".
    QVERIFY(QDir().mkpath(Qwk() + "/.hidden"));
    auto manager = OpenManager();
    auto *dirs = FindControl<QListWidget>(manager->Dialog(), kDirectoryListId);
    auto *shown = FindControl<QLabel>(manager->Dialog(), kDirectoryTextId);
    QCOMPARE(Items(dirs), (QStringList{"[..]", "[older]"}));
    QCOMPARE(shown->text(), QDir::toNativeSeparators(Qwk()));
    QCOMPARE(ListedNames(*manager), QStringList{"TOP.QWK"});

    DoubleClickItem(dirs, "[older]");
    QCOMPARE(manager->ListedDir(), Qwk() + "/older");
    QCOMPARE(shown->text(), QDir::toNativeSeparators(Qwk() + "/older"));
    QCOMPARE(Items(dirs), QStringList{"[..]"});
    QCOMPARE(ListedNames(*manager), QStringList{"OLD.QWK"});
    // Entering a directory selects its first packet without a click.
    QCOMPARE(CurrentRow(*manager), 0);

    // Enter on the directory list enters the directory instead of opening a packet.
    manager->Dialog()->activateWindow();
    // A widget gets keyboard focus only in an active window, and activation can take time, so the
    // test waits before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(manager->Dialog()));
    dirs->setFocus();
    QVERIFY(dirs->hasFocus());
    // This only makes the line current. The directory changes with the Return key that follows.
    dirs->setCurrentItem(ItemNamed(dirs, "[..]"));
    QTest::keyClick(dirs, Qt::Key_Return);
    QCOMPARE(manager->ListedDir(), Qwk());
    QCOMPARE(ListedNames(*manager), QStringList{"TOP.QWK"});
    // Return must not have reached the dialog's OK button, which would have opened TOP.QWK or
    // OLD.QWK and closed the manager.
    QVERIFY(manager->Dialog()->isVisible());
    QCOMPARE(Prompts->Boxes().size(), size_t(0));
}

// An empty items column means that the list is not compared, as the contents of the root and the
// current directory depend on the machine. "<home>" and "<cwd>" are filled in when the test runs.
void TestPacketManagerDialog::pickDirectory_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("enter"); // a line to double-click first, or empty
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("expected");
    QTest::newRow("OK where it starts")
        << "<home>/pick"
        << "" << true << QStringList{"[..]", "[alpha]", "notes.txt"} << "<home>/pick";
    QTest::newRow("trailing separator dropped")
        << "<home>/pick/"
        << "" << true << QStringList{"[..]", "[alpha]", "notes.txt"} << "<home>/pick";
    // The starting directory lists notes.txt, but after a double click files are left out:
    // inside.txt in alpha does not appear, only "[deeper]".
    QTest::newRow("double click enters, directories only")
        << "<home>/pick"
        << "[alpha]" << true << QStringList{"[..]", "[deeper]"} << "<home>/pick/alpha";
    // Entering alpha moves only what the picker shows. The caller's path changes on acceptance
    // alone.
    QTest::newRow("cancel leaves the path")
        << "<home>/pick"
        << "[alpha]" << false << QStringList{"[..]", "[deeper]"} << "<home>/pick";
    QTest::newRow("root stays /") << "/"
                                  << "" << true << QStringList{} << "/";
    // A starting directory that does not exist is no error: the picker opens on the current
    // directory instead.
    QTest::newRow("missing start: current directory") << "<home>/none"
                                                      << "" << true << QStringList{} << "<cwd>";
}

void TestPacketManagerDialog::pickDirectory() {
    QFETCH(QString, start);
    QFETCH(QString, enter);
    QFETCH(bool, accept);
    QFETCH(QStringList, items);
    QFETCH(QString, expected);
    start.replace("<home>", Home());
    expected.replace("<home>", Home()).replace("<cwd>", QDir::currentPath());
    QVERIFY(WriteFile(Home() + "/pick/notes.txt", "n"));
    QVERIFY(WriteFile(Home() + "/pick/alpha/inside.txt", "i"));
    QVERIFY(QDir().mkpath(Home() + "/pick/alpha/deeper"));

    QStringList shownItems;
    QString caption, shownDir;
    ModalDriver driver("DIRECTORYPICKER", [&](QDialog *dialog) {
        auto *list = FindControl<QListWidget>(dialog, kDirectoryListId);
        caption = dialog->windowTitle();
        if (!enter.isEmpty())
            DoubleClickItem(list, enter);
        // Everything shown is copied out while the dialog is open, since the dialog may be gone
        // once PickDirectory() returns.
        shownItems = Items(list);
        shownDir = FindControl<QLabel>(dialog, kDirectoryTextId)->text();
        Click(FindControl<QPushButton>(dialog, accept ? 1 : 2));
    });
    // The path is both input and output: the picker starts there and writes the choice back into
    // it.
    QString path = start;
    QCOMPARE(PickDirectory(nullptr, path, "Copy attachment to:"), accept);
    QVERIFY(driver.Seen);
    QCOMPARE(caption, QStringLiteral("Copy attachment to:"));
    if (!items.isEmpty())
        QCOMPARE(shownItems, items);
    // On acceptance "<home>/pick/" comes back without its last slash. A cancel has to return the
    // text exactly as it was given.
    QCOMPARE(path, accept ? expected : start);
    if (accept)
        QCOMPARE(shownDir, QDir::toNativeSeparators(expected));
}

void TestPacketManagerDialog::pickDirectoryDisablesOwner_data() {
    QTest::addColumn<bool>("disableOwner");
    QTest::newRow("owner disabled") << true;
    QTest::newRow("owner left alone") << false;
}

void TestPacketManagerDialog::pickDirectoryDisablesOwner() {
    QFETCH(bool, disableOwner);
    QWidget owner;
    // The picker is given this inner page rather than the window, while the checks look at the
    // window. So it is the whole window that gets disabled, not just the page.
    auto *page = new QWidget(&owner);
    owner.show();
    // Both start with the wrong value, so the checks fail if the driver never runs.
    bool ownerEnabled = !disableOwner, pickerEnabled = false;
    ModalDriver driver("DIRECTORYPICKER", [&](QDialog *dialog) {
        // Has to be sampled while the picker is open, because the window is enabled again by the
        // time the call returns.
        ownerEnabled = owner.isEnabled();
        // Disabling a widget also disables its child widgets, so the picker and its list are
        // checked to be still usable.
        pickerEnabled =
            dialog->isEnabled() && FindControl<QListWidget>(dialog, kDirectoryListId)->isEnabled();
        Click(FindControl<QPushButton>(dialog, 1));
    });
    QString path = Home();
    QVERIFY(PickDirectory(page, path, "QWK Path", disableOwner));
    QVERIFY(driver.Seen);
    QCOMPARE(ownerEnabled, !disableOwner);
    QVERIFY(pickerEnabled);
    // Holds for both rows: a window that was disabled is given back enabled.
    QVERIFY(owner.isEnabled());
    QCOMPARE(path, Home());
}

// Supplies main() with the QApplication that widgets need. The include after it is required
// because a Q_OBJECT class defined in a source file has its generated code compiled along with
// that file.
QTEST_MAIN(TestPacketManagerDialog)
#include "tst_packet_manager_dialog.moc"
