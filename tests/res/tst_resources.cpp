/*
 * Checks the command tables for agreement with each other: ids, menu, accelerator keys, hints, and
 * the list of commands not built yet. The reference is command_ids.h itself, which
 * HeaderCommands() reads as text, so a newly declared command is covered without touching most
 * tests. The sets below hold the deliberate exceptions and have to be kept in step by hand.
 * Helpers gather ids from the header, the menu tree and the key tables, and the tests compare
 * these collections, often in both directions. The lookups by name are also tried with other
 * spellings, unknown names and paths.
 */
#include "res/command_ids.h"
#include "res/resources.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Every command constant as the header declares it: name -> id.
QMap<QString, int> HeaderCommands() {
    // Sorted by name. Two names may carry the same number and both stay in the map.
    QMap<QString, int> ids;
    QFile f(QStringLiteral(RAVLEN_SOURCE_DIR "/res/command_ids.h"));
    // An unreadable header gives an empty map, which headerDeclaresCommandsReadably() reports as a
    // failure.
    if (!f.open(QIODevice::ReadOnly))
        return ids;
    // Takes a plain decimal number only: "constexpr int cm_OpenPacket = 102;" gives the name
    // cm_OpenPacket and 102. Text after the semicolon, such as a comment, does no harm because the
    // pattern is not tied to the line's end.
    const QRegularExpression decl(QStringLiteral(R"(^constexpr int (cm_\w+) = (\d+);)"));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString &line : lines) {
        // A line that begins like a command but does not fit the pattern is not dropped silently.
        // It is stored under a key that quotes the line, with the value -1, and the check for
        // positive numbers then fails and prints it.
        const QRegularExpressionMatch m = decl.match(line);
        if (m.hasMatch())
            ids.insert(m.captured(1), m.captured(2).toInt());
        else if (line.startsWith(QLatin1String("constexpr int cm_")))
            ids.insert(QStringLiteral("unparsed: ") + line, -1);
    }
    return ids;
}

// The ids without their names, so two constants with one number become a single element.
QSet<int> HeaderIds() {
    // The list is kept in a variable because begin() and end() must come from the same container;
    // two calls of values() would give two.
    const QList<int> values = HeaderCommands().values();
    return QSet<int>(values.begin(), values.end());
}

// Every id a command table of the windows may send: the header's constants plus the bulletin range.
QSet<int> AllCommandIds() {
    // The numbers between the first and the last bulletin need no constant of their own, so the
    // loop adds them, both ends included. Ends that are in the set already do no harm.
    QSet<int> ids = HeaderIds();
    for (int id = cm_ShowBulletinFirst; id <= cm_ShowBulletinLast; ++id)
        ids.insert(id);
    return ids;
}

// Counts how often each id occurs instead of only noting it, so that a command listed twice can be
// told from one listed once. Id 0 means the item sends no command. The id of the node passed in is
// not looked at, only those of its descendants.
void CollectMenuIds(const MenuDef &m, QMap<int, int> &counts) {
    for (const MenuDef &c : m.children) {
        if (c.id != 0)
            counts[c.id] += 1;
        CollectMenuIds(c, counts);
    }
}

// A menu that cannot be found gives an empty map, so callers have to check for that before
// trusting a count of 0.
QMap<int, int> MenuIdCounts() {
    QMap<int, int> counts;
    if (const MenuDef *m = Resources::Menu(QStringLiteral("QWKMENU")))
        CollectMenuIds(*m, counts);
    return counts;
}

// Searches depth first, each item before its own children, and returns the first hit or null. The
// pointer leads into the given menu and lives no longer than it.
const MenuDef *FindMenuItem(const MenuDef &m, int id) {
    for (const MenuDef &c : m.children) {
        if (c.id == id)
            return &c;
        if (const MenuDef *found = FindMenuItem(c, id))
            return found;
    }
    return nullptr;
}

// Commands kept out of the menu on purpose, each with the reason.
const QSet<int> kKeyOnly = {
    cm_NextConferenceKeepView, // second Next Conference key of the reader
    cm_PageOrNext,
    cm_PageUp,
    cm_PageDown,
    cm_LineDown,
    cm_LineUp,
    cm_ScrollTop,
    cm_ScrollBottom, // scrolling
    cm_AnsiLineUp,
    cm_AnsiLineDown,
    cm_CloseViewer, // ANSI viewer keys
    cm_OpenListMessage,
    cm_ListDown, // list keys
    cm_SaveMessage,
    cm_SaveNoSignature, // reply editor keys (also its buttons)
    cm_ContextHelp,     // F1 in a child window
    cm_AttachmentCopy,  // attachment window key (also its right click)
};
// Unlike the set above, nothing here has to have a key. Of the bulletins only the two ends are
// listed, because the menu test walks HeaderIds(), which holds just the numbers that the header
// names.
const QSet<int> kNeverInMenu = {
    cm_NoAction,          // accepted and ignored
    cm_ReaderSpare,       // no window handles it
    cm_InsertModeChanged, // posted by the frame to the editor
    cm_FontsChanged,      // sent by the configuration notebook
    cm_UpdateMenuChecks,  // sent by the frame whenever a menu opens
    cm_CancelMessage,     cm_EditHeader,       cm_CopyButton,
    cm_CutButton,         cm_SaveCarbonCopy, // editor buttons
    cm_ViewWelcome,       cm_ViewGoodbye,      cm_ViewNews,
    cm_ChooseBulletin,                         // ANSI viewer's own right-click menu
    cm_ShowBulletinFirst, cm_ShowBulletinLast, //
};

// Every test that loops over tables uses this list, so a table missing here goes unchecked. The
// spelling is the stored one, as some tests compare it exactly.
QStringList AllTableNames() {
    return {"RavlenCommands", "ListConfCommands", "AccRead",      "AccReadRep",
            "ACCWrite",       "ListCommands",     "AnsiCommands", "AccListAttachments"};
}

// The commands the frame handles now; every other command waits for its window.
const QSet<int> kBuiltNow = {
    cm_PrintMessage,
    cm_OpenPacket,        cm_ClosePacket,      cm_SaveReplies,  cm_NoAction,       cm_ToggleInsert,
    cm_ConferenceList,    cm_ChooseReaderFont, cm_FontsChanged, cm_HelpTopic,      cm_HelpOnHelp,
    cm_HelpIndex,         cm_HelpSearch,       cm_About,        cm_ArrangeIcons,   cm_TileChildren,
    cm_CascadeChildren,   cm_CloseAll,         cm_Exit,         cm_ExitKeepPacket, cm_ToggleWindowPositions,
    cm_SortByNumber,      cm_SortByThread,     cm_SortByFrom,   cm_SortByTo,       cm_UpdateMenuChecks,
    cm_AddConference,     cm_DropConference,   cm_ListDown,     cm_ContextHelp,    cm_FindConference,
    cm_FindNextConference, cm_PacketOptions, cm_NewPacket, cm_ReopenReplies, cm_CopyPtr, cm_Configuration,
    // the reading order
    cm_NextMessage, cm_PreviousMessage, cm_PreviousConference, cm_NextConference, cm_NextConferenceKeepView,
    cm_PageOrNext, cm_SkipToNextThread,
    // the reader
    cm_DeleteReply, cm_FirstMessage, cm_LastMessage, cm_PageUp, cm_PageDown, cm_LineDown, cm_LineUp,
    cm_ScrollTop, cm_ScrollBottom, cm_SelectAll, cm_Rot13, cm_EditCopy,
    // the reply editor and its openings
    cm_EnterMessage, cm_Reply, cm_EditReply, cm_PasteAsQuote, cm_WrapParagraph, cm_ImportText,
    cm_CancelMessage, cm_EditHeader, cm_CopyButton, cm_CutButton, cm_InsertModeChanged, cm_CharacterMap,
    cm_WrapWithQuotes, cm_Undo, cm_Redo, cm_EditCut, cm_EditPaste, cm_EditClear, cm_EditClearAll,
    // the quick message list
    cm_MessageIndex, cm_OpenListMessage, cm_FindInList, cm_FindNextInList, cm_ReadSelected,
    // the message search
    cm_SearchMessages,
    // packet text files, BBS information and the ANSI viewer
    cm_ShowNewFiles, cm_ShowBulletins, cm_ShowNews, cm_ShowSessionLog, cm_ShowWelcome, cm_ShowGoodbye, cm_BbsInfo,
    cm_NextMessage, cm_PreviousMessage, cm_AnsiLineUp, cm_AnsiLineDown, cm_CloseViewer, cm_ViewWelcome,
    cm_ViewGoodbye, cm_ViewNews, cm_ChooseBulletin, cm_ViewAsAnsi,
    // taglines
    cm_TaglineThief,
    // storing replies
    cm_SaveMessage, cm_SaveNoSignature,
    // spelling
    cm_SpellCheck, cm_PrivateDictionaries,
    // folders
    cm_FolderViewer, cm_AddToFolder, cm_PackFolders, cm_BackupFolders, cm_RestoreFolders,
    // the address book, the subject list and the user texts
    cm_InsertUserText, cm_EditAddressBook, cm_EditSubjectList, cm_UserTexts,
    // the attachment window, and the reader's copy of its message's file
    cm_ShowAttachments, cm_AttachmentCopy, cm_CopyAttachment,
    // exporting, forwarding and jumping from the reader
    cm_ExportMessage, cm_ExportAndEdit, cm_ForwardMessage, cm_JumpReplyOriginal};

// Bulletins are covered by their range: cm_ShowBulletinFirst + 4 counts as built without being
// listed in kBuiltNow.
bool BuiltNow(int id) {
    return kBuiltNow.contains(id) || (id >= cm_ShowBulletinFirst && id <= cm_ShowBulletinLast);
}

} // namespace

// The class has no fields, so each test fetches the tables or reads the header anew and none
// depends on another having run.
class TestResources : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerDeclaresCommandsReadably() {
        const QMap<QString, int> cmds = HeaderCommands();
        // An empty map would let the loop below, and others over the header's ids, pass without
        // checking anything.
        QVERIFY2(!cmds.isEmpty(), "command_ids.h could not be read");
        // Also catches declarations that could not be parsed, since those were stored with -1.
        for (auto it = cmds.cbegin(); it != cmds.cend(); ++it)
            QVERIFY2(it.value() > 0, qPrintable(it.key()));
        // Two known pairs show that the right part of the line was taken as the number.
        QCOMPARE(cmds.value("cm_OpenPacket"), 102);
        QCOMPARE(cmds.value("cm_Exit"), 24340);
    }

    void everyCommandIsInTheMenuOnceOrDeliberatelyNot() {
        const QMap<int, int> counts = MenuIdCounts();
        QVERIFY(!counts.isEmpty());
        // Goes by number, not by name. A number with one meaning kept off the menu and another one
        // on it has a count of 1 and must pass the check below.
        for (int id : HeaderIds()) {
            const bool off = kKeyOnly.contains(id) || kNeverInMenu.contains(id);
            // An id shared by two meanings is off the menu only when every meaning is.
            if (off && counts.value(id) == 0)
                continue;
            // A count of 0 here means a command that was neither put in the menu nor entered in
            // one of the two sets; 2 or more means it is listed twice.
            QVERIFY2(
                counts.value(id) == 1,
                qPrintable(QStringLiteral("id %1 is %2 times in the menu").arg(id).arg(counts.value(id))));
        }
        // The other direction: each number in the menu must be a known command. The full set is
        // used here because a menu may name any bulletin.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            QVERIFY2(AllCommandIds().contains(it.key()), qPrintable(QString::number(it.key())));
    }

    // These commands are excused from the menu because a key sends them, so at least one table
    // must bind each of them. It does not matter which table that is.
    void keyOnlyCommandsHaveAKey() {
        QSet<int> bound;
        for (const QString &name : AllTableNames())
            if (const AccelTable *t = Resources::Accelerators(name))
                for (const AccelEntry &e : t->entries)
                    bound.insert(e.id);
        for (int id : kKeyOnly)
            QVERIFY2(bound.contains(id), qPrintable(QString::number(id)));
    }

    void everyCommandHasAShortHint() {
        QSet<int> ids = AllCommandIds();
        // The general hint has no cm_ name, so HeaderCommands() does not pick it up and it is
        // added by hand.
        ids.insert(kGeneralHintId);
        for (int id : ids) {
            const QString hint = Resources::String(id);
            QVERIFY2(!hint.trimmed().isEmpty(), qPrintable(QString::number(id)));
            // The status line pads hints to 128 characters and shows no more.
            QVERIFY2(hint.size() <= 128, qPrintable(QString::number(id)));
        }
        // Bulletins are counted from 1 while the offset starts at 0, so first + 4 is bulletin 5.
        QCOMPARE(Resources::String(cm_ShowBulletinFirst + 4), QStringLiteral("Show bulletin 5"));
        QVERIFY(Resources::String(kGeneralHintId).contains("F1"));
    }

    void numbersThatAreNoCommandHaveNoHint_data() {
        QTest::addColumn<int>("id");
        QTest::newRow("zero") << 0;
        QTest::newRow("below the first") << 100;
        QTest::newRow("between commands") << 12345;
        // One past the end of the range catches a lookup that takes in one number too many.
        QTest::newRow("after the bulletins") << cm_ShowBulletinLast + 1;
        // The negative of cm_OpenPacket, which is 102, so a lookup that loses the sign would
        // wrongly find a hint.
        QTest::newRow("negative") << -102;
    }
    void numbersThatAreNoCommandHaveNoHint() {
        QFETCH(int, id);
        QVERIFY(Resources::String(id).isEmpty());
    }

    void menuLooksUpByNameIgnoringCase() {
        QVERIFY(Resources::Menu("QWKMENU"));
        // Compares the pointers: both spellings must lead to the same menu object, not to two
        // equal ones.
        QCOMPARE(Resources::Menu("qwkmenu"), Resources::Menu("QWKMENU"));
        QVERIFY(!Resources::Menu("OTHERMENU"));
        QVERIFY(!Resources::Menu(""));
    }

    void eighthTopLevelItemIsTheWindowMenu() {
        const MenuDef *m = Resources::Menu("QWKMENU");
        QVERIFY(m);
        // Makes sure that index 7, the eighth item, exists before at(7) is used below.
        QVERIFY(m->children.size() > 7);
        // A top-level entry has to open a menu with something in it; a plain command in the bar
        // would fail here.
        for (const MenuDef &top : m->children)
            QVERIFY2(top.IsPopup() && !top.children.isEmpty(), qPrintable(top.text));
        const MenuDef &window = m->children.at(7);
        // The text carries an & before its mnemonic letter, which is removed for the comparison.
        QCOMPARE(QString(window.text).remove(u'&'), QStringLiteral("Window"));
        QList<int> ids;
        for (const MenuDef &c : window.children)
            ids << c.id;
        for (int id : {cm_TileChildren, cm_CascadeChildren, cm_ArrangeIcons, cm_CloseAll})
            QVERIFY2(ids.contains(id), qPrintable(QString::number(id)));
    }

    void everyMenuTextHasOneMnemonic() {
        // Each popup's items need distinct single mnemonics for keyboard use.
        const MenuDef *m = Resources::Menu("QWKMENU");
        QVERIFY(m);
        // A std::function, because the lambda has to call itself. A failing check inside returns
        // from the lambda only, so the outer levels carry on, but Qt Test has already recorded the
        // failure.
        std::function<void(const MenuDef &)> check = [&](const MenuDef &popup) {
            // A new set for each popup: the same letter may serve in two different menus, but not
            // twice in one.
            QSet<QChar> used;
            for (const MenuDef &c : popup.children) {
                if (c.separator)
                    continue;
                const int amp = c.text.indexOf(u'&');
                // There must be an & with a character after it. In "&Open Packet..." it stands at
                // 0 and the letter is O.
                QVERIFY2(amp >= 0 && amp + 1 < c.text.size(), qPrintable(c.text));
                // A second & is refused even as a pair, which Qt would show as a literal
                // ampersand.
                QVERIFY2(c.text.indexOf(u'&', amp + 1) < 0, qPrintable(c.text));
                // Folded to upper case because the keyboard makes no difference between &o and &O.
                const QChar key = c.text.at(amp + 1).toUpper();
                QVERIFY2(!used.contains(key), qPrintable(popup.text + " / " + c.text));
                used.insert(key);
                if (c.IsPopup())
                    check(c);
            }
        };
        // Starting at the root also checks the titles in the menu bar against each other.
        check(*m);
    }

    void checkableItems_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("sort by number") << cm_SortByNumber << true;
        QTest::newRow("sort by thread") << cm_SortByThread << true;
        QTest::newRow("sort by from") << cm_SortByFrom << true;
        QTest::newRow("sort by to") << cm_SortByTo << true;
        QTest::newRow("window positions") << cm_ToggleWindowPositions << true;
        QTest::newRow("open packet") << cm_OpenPacket << false;
        QTest::newRow("configuration") << cm_Configuration << false;
    }
    void checkableItems() {
        QFETCH(int, id);
        QFETCH(bool, checkable);
        // Searches the whole tree, so a row needs only the id and not the menu in which the item
        // stands.
        const MenuDef *item = FindMenuItem(*Resources::Menu("QWKMENU"), id);
        QVERIFY(item);
        QCOMPARE(item->checkable, checkable);
    }

    void acceleratorTablesResolve_data() {
        QTest::addColumn<QString>("name");
        // Each table gets two rows, the stored name and the same in lower case, to show that the
        // lookup ignores case.
        for (const QString &n : AllTableNames()) {
            QTest::newRow(qPrintable(n)) << n;
            QTest::newRow(qPrintable(n.toLower())) << n.toLower();
        }
    }
    void acceleratorTablesResolve() {
        QFETCH(QString, name);
        const AccelTable *t = Resources::Accelerators(name);
        QVERIFY(t);
        // The name asked for may be in lower case, so both are folded before they are compared.
        QCOMPARE(t->name.toUpper(), name.toUpper());
        QVERIFY(!t->entries.isEmpty());
        // contains() is exact, so the table must carry the very spelling under which it is listed.
        QVERIFY(Resources::AcceleratorTableNames().contains(t->name));
    }

    void unknownAcceleratorTableIsNull() {
        QVERIFY(!Resources::Accelerators("NoSuchTable"));
        QVERIFY(!Resources::Accelerators(""));
    }

    // Uses the header's ids without the filled-in bulletin range, so a key may send only a number
    // that has a constant.
    void everyTableCommandExists() {
        for (const QString &n : AllTableNames()) {
            const AccelTable *t = Resources::Accelerators(n);
            QVERIFY(t);
            for (const AccelEntry &e : t->entries)
                QVERIFY2(HeaderIds().contains(e.id), qPrintable(n + ": " + e.key));
        }
    }

    void noTableBindsAKeyTwice() {
        for (const QString &n : AllTableNames()) {
            const AccelTable *t = Resources::Accelerators(n);
            QVERIFY(t);
            QSet<QString> keys;
            for (const AccelEntry &e : t->entries) {
                // Compares the key texts without case, so "Ctrl+o" beside "Ctrl+O" is a clash. The
                // test of the parsed keys in tst_resource_ui.cpp also covers two different
                // spellings of one key.
                const QString k = e.key.toUpper();
                QVERIFY2(!keys.contains(k), qPrintable(n + ": " + e.key));
                keys.insert(k);
            }
        }
    }

    void expectedKeys_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::newRow("open") << "RavlenCommands"
                              << "Ctrl+O" << cm_OpenPacket;
        QTest::newRow("close") << "RavlenCommands"
                               << "Ctrl+W" << cm_ClosePacket;
        QTest::newRow("help") << "RavlenCommands"
                              << "F1" << cm_HelpTopic;
        QTest::newRow("exit") << "RavlenCommands"
                              << "Alt+X" << cm_Exit;
        // Frame commands such as this one are repeated in the tables of single windows, with the
        // same key as in RavlenCommands.
        QTest::newRow("exit from a reader") << "AccRead"
                                            << "Alt+X" << cm_Exit;
        QTest::newRow("open from the editor") << "ACCWrite"
                                              << "Ctrl+O" << cm_OpenPacket;
        QTest::newRow("next by arrow") << "AccRead"
                                       << "Right" << cm_NextMessage;
        // The second key for the same command: a table may bind one id several times, but not one
        // key to several ids.
        QTest::newRow("next by letter") << "AccRead"
                                        << "N" << cm_NextMessage;
        QTest::newRow("previous by arrow") << "AccRead"
                                           << "Left" << cm_PreviousMessage;
        QTest::newRow("previous by letter") << "AccRead"
                                            << "P" << cm_PreviousMessage;
        QTest::newRow("reply") << "AccRead"
                               << "R" << cm_Reply;
        QTest::newRow("enter") << "AccRead"
                               << "E" << cm_EnterMessage;
        QTest::newRow("search") << "AccRead"
                                << "Ctrl+F" << cm_SearchMessages;
        QTest::newRow("reply reader next") << "AccReadRep"
                                           << "N" << cm_NextMessage;
        QTest::newRow("delete reply") << "AccReadRep"
                                      << "Del" << cm_DeleteReply;
        QTest::newRow("editor save") << "ACCWrite"
                                     << "Ctrl+S" << cm_SaveMessage;
        QTest::newRow("editor paste") << "ACCWrite"
                                      << "Ctrl+V" << cm_EditPaste;
        // Ctrl+F finds a conference here but searches messages in AccRead: what a key means
        // depends on the table.
        QTest::newRow("find conference") << "ListConfCommands"
                                         << "Ctrl+F" << cm_FindConference;
        QTest::newRow("list find next") << "ListCommands"
                                        << "F3" << cm_FindNextInList;
        QTest::newRow("viewer close") << "AnsiCommands"
                                      << "Esc" << cm_CloseViewer;
        QTest::newRow("viewer page") << "AnsiCommands"
                                     << "PgDown" << cm_PageDown;
        QTest::newRow("attachment copy") << "AccListAttachments"
                                         << "Ctrl+C" << cm_AttachmentCopy;
    }
    void expectedKeys() {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(int, id);
        const AccelTable *t = Resources::Accelerators(table);
        QVERIFY(t);
        // 0 stands for not found. It cannot be mistaken for a command, since the header test
        // demands ids above 0.
        int found = 0;
        // Keys are compared exactly, so the rows must use the spelling of the table. At most one
        // entry fits, because no table binds a key twice.
        for (const AccelEntry &e : t->entries)
            if (e.key == key)
                found = e.id;
        QCOMPARE(found, id);
    }

    void singleContextCommandsStayInTheirTables_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("tables");
        // The groups name tables in their stored spelling, since the test looks them up with an
        // exact comparison.
        const QStringList conf{"ListConfCommands"};
        const QStringList readers{"AccRead", "AccReadRep"};
        const QStringList replies{"AccReadRep"};
        const QStringList editor{"ACCWrite"};
        const QStringList list{"ListCommands"};
        const QStringList viewer{"AnsiCommands"};
        QTest::newRow("add conference") << cm_AddConference << conf;
        QTest::newRow("drop conference") << cm_DropConference << conf;
        QTest::newRow("find conference") << cm_FindConference << conf;
        QTest::newRow("find next conference") << cm_FindNextConference << conf;
        QTest::newRow("delete reply") << cm_DeleteReply << replies;
        QTest::newRow("edit reply") << cm_EditReply << replies;
        QTest::newRow("page or next") << cm_PageOrNext << readers;
        QTest::newRow("conference list") << cm_ConferenceList << readers;
        QTest::newRow("jump") << cm_JumpReplyOriginal << readers;
        QTest::newRow("save message") << cm_SaveMessage << editor;
        QTest::newRow("paste as quote") << cm_PasteAsQuote << editor;
        QTest::newRow("spell check") << cm_SpellCheck << editor;
        QTest::newRow("undo") << cm_Undo << editor;
        QTest::newRow("find in list") << cm_FindInList << list;
        QTest::newRow("find next in list") << cm_FindNextInList << list;
        QTest::newRow("read selected") << cm_ReadSelected << list;
        QTest::newRow("open list line") << cm_OpenListMessage << list;
        QTest::newRow("viewer line down") << cm_AnsiLineDown << viewer;
        QTest::newRow("close viewer") << cm_CloseViewer << viewer;
        QTest::newRow("attachment copy") << cm_AttachmentCopy << QStringList{"AccListAttachments"};
    }
    void singleContextCommandsStayInTheirTables() {
        QFETCH(int, id);
        QFETCH(QStringList, tables);
        // Walks all tables, not just the expected ones, so a key that strays into another window's
        // table is noticed.
        for (const QString &n : AllTableNames()) {
            const AccelTable *t = Resources::Accelerators(n);
            QVERIFY(t);
            const bool has = std::any_of(t->entries.begin(), t->entries.end(),
                                         [id](const AccelEntry &e) { return e.id == id; });
            // Equality checks both ways. For cm_DeleteReply the answer has to be true in
            // AccReadRep and false in the other seven tables.
            QVERIFY2(has == tables.contains(n), qPrintable(n));
        }
    }

    void notBuiltYetIsOneSortedList() {
        const QList<int> &ids = Resources::NotBuiltYetIds();
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
        // Finds equal neighbours only, which is enough to rule out duplicates because the list was
        // just shown to be sorted. An empty list passes as well.
        QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
        for (int id : ids)
            QVERIFY2(AllCommandIds().contains(id), qPrintable(QString::number(id)));
    }

    // Compares in both directions. A command that gets its window must leave the list of the
    // resources and enter kBuiltNow in the same step, or this fails for its id.
    void notBuiltYetHoldsEverythingButTheFrameCommands() {
        for (int id : AllCommandIds())
            QVERIFY2(Resources::NotBuiltYet(id) == !BuiltNow(id), qPrintable(QString::number(id)));
    }

    // Each row names a command that BuiltNow() accepts, so each one expects false. They include
    // both ends of the bulletin range, where a wrong comparison would show first.
    void notBuiltYetExamples_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("notBuilt");
        QTest::newRow("enter message") << cm_EnterMessage << false;
        QTest::newRow("next message") << cm_NextMessage << false;
        QTest::newRow("first bulletin") << cm_ShowBulletinFirst << false;
        QTest::newRow("last bulletin") << cm_ShowBulletinLast << false;
        QTest::newRow("editing") << cm_EditClearAll << false;
        QTest::newRow("open packet") << cm_OpenPacket << false;
        QTest::newRow("sort by to") << cm_SortByTo << false;
        QTest::newRow("menu check") << cm_UpdateMenuChecks << false;
        QTest::newRow("exit keeping the packet") << cm_ExitKeepPacket << false;
    }
    void notBuiltYetExamples() {
        QFETCH(int, id);
        QFETCH(bool, notBuilt);
        QCOMPARE(Resources::NotBuiltYet(id), notBuilt);
    }

    void dialogNamesCoverEveryTemplate_data() {
        QTest::addColumn<QString>("name");
        // Compared exactly with DialogNames(), so the mixed spellings here are the stored ones and
        // must not be evened out.
        for (const char *n : {"NewPacket", "PACKET_OPT", "DIRECTORYPICKER", "BBSINFO", "FindConf", "FORWARD",
                              "EnterDialog", "ReplyDialog", "EDITDIC", "Folder_View", "FOLDEROPTIONS",
                              "OPT_GENERAL", "PathConfig2", "About2", "SpellerPopup", "CEXPORT", "PrintGo"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void dialogNamesCoverEveryTemplate() {
        QFETCH(QString, name);
        // Checks only that the name is listed; whether a template can be loaded is a matter for
        // HasDialog() and LoadDialog().
        QVERIFY(Resources::DialogNames().contains(name));
    }

    void dialogAndDataNamesNeverLeaveTheirFolder_data() {
        QTest::addColumn<QString>("name");
        // The dialog itself exists under its plain name, so this row fails if the name is simply
        // joined to a folder path.
        QTest::newRow("parent") << "../About2";
        QTest::newRow("dots") << "..";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "NoSuchDialog";
    }
    void dialogAndDataNamesNeverLeaveTheirFolder() {
        QFETCH(QString, name);
        // Each bad name is tried in every role: as a dialog, as an entry of a data folder, and as
        // the folder itself. The answers must be false or empty, so a caller never gets a path
        // made from such a name.
        QVERIFY(!Resources::HasDialog(name));
        QVERIFY(Resources::DialogTemplatePath(name).isEmpty());
        QVERIFY(Resources::Data("ToolBarData", name).isEmpty());
        QVERIFY(Resources::Data(name, "Toolbar_1").isEmpty());
    }
};

// Only tables, strings and bytes are read here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
