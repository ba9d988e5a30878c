/*
 * Keeps the menu bar, the accelerator tables, the status-line hints and the dialog names as
 * built-in data, and answers lookups by name or command id. The menu, the tables and the hints are
 * put together on first use, held in function-local statics and left unchanged, so the pointers
 * and references given out stay good while the program runs. Command ids tie the parts together:
 * one id can stand in a menu item, in several key tables and in a hint. Dialog templates and raw
 * data come from Qt resource paths instead, and a name is checked before it becomes part of such a
 * path.
 */
#include "res/resources.h"

#include "res/command_ids.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <utility>

namespace {

// Resource names are looked up the way the old module loader did: without regard to case.
QString Key(const QString &name) {
    // Both sides of a comparison must be in this form. A literal compared with a key therefore has
    // to be written in upper case, as "QWKMENU" is in Menu(); a literal in mixed case would match
    // nothing.
    return name.toUpper();
}

// The id must not be 0. IsPopup() takes an entry with id 0 that is not a separator for a popup, so
// such an item would count as a popup without children.
MenuDef Item(const QString &text, int id, bool checkable = false) {
    MenuDef m;
    m.text = text;
    m.id = id;
    m.checkable = checkable;
    return m;
}

// The id stays 0 as in a popup, and only the separator flag keeps IsPopup() from returning true
// for it.
MenuDef Separator() {
    MenuDef m;
    m.separator = true;
    return m;
}

// Leaving id at 0 and separator false is what marks the entry as a popup. The list is taken by
// value and moved in, so the one built at the call is handed over without a further copy.
MenuDef Popup(const QString &text, QList<MenuDef> children) {
    MenuDef m;
    m.text = text;
    m.children = std::move(children);
    return m;
}

// Builds the whole menu tree; popups can nest, as Sort does inside Message. Within each popup a
// mnemonic letter is used once, and the top-level titles differ too: Fo&lders uses L because F
// already opens File. A new item needs a letter that is still free in its popup. The checkable
// items are the four sort orders and Remember Window Positions; the definition says that they can
// carry a mark, not whether it is set.
MenuDef BuildMainMenu() {
    MenuDef bar;
    // The bar has no text and no id, so IsPopup() is true for it as well; code that walks the tree
    // should start with its children. Their order matters: Window is the eighth entry, at index 7,
    // and a popup inserted before it would move it from that place.
    bar.children = {
        Popup("&File",
              {Item("&Open Packet...", cm_OpenPacket), Item("&Close Packet", cm_ClosePacket),
               Item("&Save Replies", cm_SaveReplies), Separator(), Item("&New Packet...", cm_NewPacket),
               Item("&Re-open Replies...", cm_ReopenReplies), Item("Copy Pointer &File...", cm_CopyPtr),
               Item("Packet Op&tions...", cm_PacketOptions), Separator(),
               Item("&Print Message...", cm_PrintMessage), Item("&Export Message...", cm_ExportMessage),
               Item("Export and E&dit...", cm_ExportAndEdit), Item("Export and Pr&int...", cm_ExportAndPrint),
               Separator(), Item("Exit and &Keep Packet", cm_ExitKeepPacket), Item("E&xit", cm_Exit)}),
        Popup("&Edit", {Item("&Undo", cm_Undo),
                        Item("&Redo", cm_Redo),
                        Separator(),
                        Item("Cu&t", cm_EditCut),
                        Item("&Copy", cm_EditCopy),
                        Item("&Paste", cm_EditPaste),
                        Item("Paste as &Quote", cm_PasteAsQuote),
                        Item("&Delete", cm_EditClear),
                        Item("C&lear All", cm_EditClearAll),
                        Item("Select &All", cm_SelectAll),
                        Separator(),
                        Item("&Wrap Paragraph - No Quotes", cm_WrapParagraph),
                        Item("Wrap Paragraph with Quote&s", cm_WrapWithQuotes),
                        Item("&Import Text...", cm_ImportText),
                        Item("Insert User Te&xt...", cm_InsertUserText),
                        Item("ROT&13", cm_Rot13),
                        Separator(),
                        Item("Sp&ell Check...", cm_SpellCheck),
                        Item("Character &Map", cm_CharacterMap),
                        Separator(),
                        Item("Insert / &Overwrite", cm_ToggleInsert)}),
        Popup("&Packet", {Item("BBS &Information...", cm_BbsInfo), Separator(),
                          Item("&Welcome Screen", cm_ShowWelcome), Item("&News", cm_ShowNews),
                          Item("&Bulletins", cm_ShowBulletins), Item("New &Files", cm_ShowNewFiles),
                          Item("&Goodbye Screen", cm_ShowGoodbye), Item("&Session Log", cm_ShowSessionLog),
                          Separator(), Item("File &Attachments", cm_ShowAttachments),
                          Item("&Copy Attachment...", cm_CopyAttachment)}),
        Popup("&Conference",
              {Item("Conference &List", cm_ConferenceList), Separator(),
               Item("&Next Conference", cm_NextConference),
               Item("&Previous Conference", cm_PreviousConference), Separator(),
               Item("&Find Conference...", cm_FindConference),
               Item("Find Ne&xt Conference", cm_FindNextConference), Separator(),
               Item("&Add Conference", cm_AddConference), Item("&Drop Conference", cm_DropConference)}),
        Popup("&Message",
              {Item("&Next Message", cm_NextMessage),
               Item("&Previous Message", cm_PreviousMessage),
               Item("&First Message", cm_FirstMessage),
               Item("&Last Message", cm_LastMessage),
               Item("Skip to Next &Thread", cm_SkipToNextThread),
               Separator(),
               Item("Message &Index", cm_MessageIndex),
               Item("Fin&d in List...", cm_FindInList),
               Item("Find Ne&xt in List", cm_FindNextInList),
               Item("Read Selected Messa&ges", cm_ReadSelected),
               Popup("S&ort",
                     {Item("By &Number", cm_SortByNumber, true), Item("By &Thread", cm_SortByThread, true),
                      Item("By Who &From", cm_SortByFrom, true), Item("By Who T&o", cm_SortByTo, true)}),
               Separator(),
               Item("&Enter Message...", cm_EnterMessage),
               Item("&Reply...", cm_Reply),
               Item("For&ward...", cm_ForwardMessage),
               Item("Edit Repl&y", cm_EditReply),
               Item("Delete / &Undelete Reply", cm_DeleteReply),
               Item("&Jump to Reply / Original", cm_JumpReplyOriginal),
               Item("T&agline Thief...", cm_TaglineThief),
               Separator(),
               Item("&Search Messages...", cm_SearchMessages),
               Item("&View as ANSI", cm_ViewAsAnsi)}),
        Popup("Fo&lders",
              {Item("&Folder Manager...", cm_FolderViewer), Item("&Add to Folder...", cm_AddToFolder),
               Separator(), Item("&Pack Folders", cm_PackFolders),
               Item("&Back Up Folders...", cm_BackupFolders),
               Item("&Restore Folders...", cm_RestoreFolders)}),
        Popup("&Options",
              {Item("&Configuration...", cm_Configuration), Item("Reader &Font...", cm_ChooseReaderFont),
               Separator(), Item("&Address Book...", cm_EditAddressBook),
               Item("&Subject Pick List...", cm_EditSubjectList), Item("&User Texts...", cm_UserTexts),
               Item("Private &Dictionaries...", cm_PrivateDictionaries), Separator(),
               Item("Remember &Window Positions", cm_ToggleWindowPositions, true)}),
        // The frame appends the list of open child windows to this one, the eighth.
        Popup("&Window", {Item("&Tile", cm_TileChildren), Item("&Cascade", cm_CascadeChildren),
                          Item("Arrange &Icons", cm_ArrangeIcons), Item("Close &All", cm_CloseAll)}),
        Popup("&Help", {Item("&Help Topics", cm_HelpTopic), Item("Help &Index", cm_HelpIndex),
                        Item("&Search Help...", cm_HelpSearch), Item("How to &Use Help", cm_HelpOnHelp),
                        Separator(), Item("&About Ravlen...", cm_About)}),
    };
    return bar;
}

using KeyList = QList<AccelEntry>;

// Keys of the frame's own commands: every table carries them, since a context replaces the whole table.
KeyList FrameKeys() {
    // F1 is left out because its command depends on the table: cm_HelpTopic for the frame, the
    // ANSI viewer and the attachment list, cm_ContextHelp in the others. A key added here goes
    // into all eight tables, so it must not be in use in any of them.
    return {
        {"Ctrl+O", cm_OpenPacket},         {"Ctrl+W", cm_ClosePacket}, {"Ctrl+Shift+S", cm_SaveReplies},
        {"Ins", cm_ToggleInsert},          {"Alt+X", cm_Exit},         {"Ctrl+Shift+X", cm_ExitKeepPacket},
        {"Ctrl+Shift+O", cm_Configuration}};
}

// KeyList of every child that works on the open packet.
KeyList ChildKeys() {
    // Two tables do without this list. AnsiCommands has none of these keys, and AccListAttachments
    // names the tile and cascade keys itself, so a key added here reaches neither of them.
    return {{"Shift+F4", cm_TileChildren},
            {"Shift+F5", cm_CascadeChildren},
            {"Ctrl+B", cm_BbsInfo},
            {"Ctrl+T", cm_ShowAttachments}};
}

// The same four commands as in the Sort popup, in the same order. They belong to both reader
// tables and the message list, but not to the editor or the conference list.
KeyList SortKeys() {
    return {{"Ctrl+1", cm_SortByNumber},
            {"Ctrl+2", cm_SortByThread},
            {"Ctrl+3", cm_SortByFrom},
            {"Ctrl+4", cm_SortByTo}};
}

// Bare letters are commands here, which works only where no text is typed. The editor's table must
// not take in this list, or N would go to the next message instead of into the text. Several keys
// may share a command, as N and Right do, but C and Ctrl+Right differ: C sends
// cm_NextConferenceKeepView and Ctrl+Right sends cm_NextConference.
KeyList ReaderKeys() {
    return {{"F1", cm_ContextHelp},
            {"N", cm_NextMessage},
            {"Right", cm_NextMessage},
            {"P", cm_PreviousMessage},
            {"Left", cm_PreviousMessage},
            {"Ctrl+Home", cm_FirstMessage},
            {"Ctrl+End", cm_LastMessage},
            {"Ctrl+Right", cm_NextConference},
            {"Ctrl+Left", cm_PreviousConference},
            {"C", cm_NextConferenceKeepView},
            {"T", cm_SkipToNextThread},
            {"I", cm_MessageIndex},
            {"Ctrl+F", cm_SearchMessages},
            {"Ctrl+Shift+F", cm_SearchMessages},
            {"Space", cm_PageOrNext},
            {"PgUp", cm_PageUp},
            {"PgDown", cm_PageDown},
            {"Down", cm_LineDown},
            {"Up", cm_LineUp},
            {"Home", cm_ScrollTop},
            {"End", cm_ScrollBottom},
            {"Ctrl+A", cm_SelectAll},
            {"Ctrl+Shift+R", cm_Rot13},
            {"R", cm_Reply},
            {"E", cm_EnterMessage},
            {"Ctrl+E", cm_EnterMessage},
            {"G", cm_TaglineThief},
            {"F", cm_ForwardMessage},
            {"J", cm_JumpReplyOriginal},
            {"Ctrl+P", cm_PrintMessage},
            {"Ctrl+S", cm_ExportMessage},
            {"Ctrl+Shift+E", cm_ExportAndEdit},
            {"Ctrl+Shift+P", cm_ExportAndPrint},
            {"A", cm_ViewAsAnsi},
            {"Ctrl+Shift+A", cm_CopyAttachment},
            {"Ctrl+D", cm_AddToFolder},
            {"Ctrl+C", cm_EditCopy},
            {"Ctrl+Ins", cm_EditCopy},
            {"Ctrl+L", cm_ConferenceList}};
}

// Appends the parts in the order given and does not look for duplicates. A key in two parts would
// stand twice in the table, so the parts of one table must not share keys. A later part does not
// replace an entry of an earlier one: to give a key another command in one table, take it out of
// the shared list first.
KeyList Join(std::initializer_list<KeyList> parts) {
    KeyList all;
    for (const KeyList &p : parts)
        all += p;
    return all;
}

// Each table is complete in itself, so the shared keys are copied into every table that needs
// them. The names must differ by more than case, because Accelerators() ignores case and stops at
// the first match.
QList<AccelTable> BuildTables() {
    QList<AccelTable> t;
    // The shortest table: the seven frame keys and F1 make eight entries.
    t.append({"RavlenCommands", Join({FrameKeys(), {{"F1", cm_HelpTopic}}})});
    // The find keys follow the window. Ctrl+F looks for a conference here and F3 repeats that
    // search, while Ctrl+Shift+F searches the messages. In the reader tables both Ctrl+F and
    // Ctrl+Shift+F search the messages.
    t.append({"ListConfCommands", Join({FrameKeys(),
                                        ChildKeys(),
                                        {{"F1", cm_ContextHelp},
                                         {"Alt+A", cm_AddConference},
                                         {"Alt+D", cm_DropConference},
                                         {"Ctrl+F", cm_FindConference},
                                         {"F3", cm_FindNextConference},
                                         {"Space", cm_ListDown},
                                         {"Ctrl+E", cm_EnterMessage},
                                         {"Ctrl+Shift+F", cm_SearchMessages}}})});
    // Made of shared lists alone: 7 frame, 4 child, 4 sort and 39 reader keys give 54 entries.
    t.append({"AccRead", Join({FrameKeys(), ChildKeys(), SortKeys(), ReaderKeys()})});
    // The same 54 entries as AccRead, with Del and F4 added for replies. A key meant for both
    // readers belongs in ReaderKeys(), so that the two tables stay in step.
    t.append({"AccReadRep", Join({FrameKeys(),
                                  ChildKeys(),
                                  SortKeys(),
                                  ReaderKeys(),
                                  {{"Del", cm_DeleteReply}, {"F4", cm_EditReply}}})});
    // No bare letter, digit, Space or Return is bound here, so these keys are left for typing.
    // Ctrl+S saves the message, although the reader and the list use it to export one.
    // Ctrl+Shift+S already packs the replies through the frame keys, so saving without a signature
    // needs another combination, Ctrl+Alt+S.
    t.append({"ACCWrite", Join({FrameKeys(),
                                ChildKeys(),
                                {{"F1", cm_ContextHelp},
                                 {"Ctrl+S", cm_SaveMessage},
                                 {"Ctrl+Alt+S", cm_SaveNoSignature},
                                 {"Ctrl+X", cm_EditCut},
                                 {"Ctrl+C", cm_EditCopy},
                                 {"Ctrl+Ins", cm_EditCopy},
                                 {"Ctrl+V", cm_EditPaste},
                                 {"Shift+Ins", cm_EditPaste},
                                 {"Ctrl+A", cm_SelectAll},
                                 {"Ctrl+Z", cm_Undo},
                                 {"Ctrl+Y", cm_Redo},
                                 {"Ctrl+Shift+V", cm_PasteAsQuote},
                                 {"Ctrl+Shift+W", cm_WrapParagraph},
                                 {"Ctrl+Shift+Q", cm_WrapWithQuotes},
                                 {"F7", cm_SpellCheck},
                                 {"Ctrl+Shift+I", cm_ImportText},
                                 {"Ctrl+U", cm_InsertUserText},
                                 {"Ctrl+Shift+R", cm_Rot13},
                                 {"Ctrl+Shift+M", cm_CharacterMap},
                                 {"Ctrl+E", cm_EnterMessage},
                                 {"Ctrl+Shift+F", cm_SearchMessages}}})});
    // Return and Enter are separate keys to Qt, the second being the one on the keypad, so both
    // are listed to open a message from either. Space moves down the list here, while in the
    // reader it pages through the text.
    t.append({"ListCommands", Join({FrameKeys(),
                                    ChildKeys(),
                                    SortKeys(),
                                    {{"F1", cm_ContextHelp},
                                     {"N", cm_NextMessage},
                                     {"P", cm_PreviousMessage},
                                     {"Ctrl+Right", cm_NextConference},
                                     {"Ctrl+Left", cm_PreviousConference},
                                     {"Space", cm_ListDown},
                                     {"Return", cm_OpenListMessage},
                                     {"Enter", cm_OpenListMessage},
                                     {"R", cm_Reply},
                                     {"F", cm_ForwardMessage},
                                     {"T", cm_SkipToNextThread},
                                     {"Ctrl+P", cm_PrintMessage},
                                     {"Ctrl+S", cm_ExportMessage},
                                     {"Ctrl+D", cm_AddToFolder},
                                     {"Ctrl+Return", cm_ReadSelected},
                                     {"Ctrl+F", cm_FindInList},
                                     {"F3", cm_FindNextInList},
                                     {"Ctrl+Shift+F", cm_SearchMessages}}})});
    // Up and Down send cm_AnsiLineUp and cm_AnsiLineDown, not the reader's cm_LineUp and
    // cm_LineDown. As the hints show, those two ids have another meaning in the ANSI viewer: the
    // new files and the session log. Swapping the ids would change what the arrow keys do.
    t.append({"AnsiCommands", Join({FrameKeys(),
                                    {{"F1", cm_HelpTopic},
                                     {"PgDown", cm_PageDown},
                                     {"PgUp", cm_PageUp},
                                     {"Down", cm_AnsiLineDown},
                                     {"Up", cm_AnsiLineUp},
                                     {"Esc", cm_CloseViewer},
                                     {"N", cm_NextMessage},
                                     {"Right", cm_NextMessage},
                                     {"P", cm_PreviousMessage},
                                     {"Left", cm_PreviousMessage}}})});
    // Ctrl+C sends cm_AttachmentCopy, which copies the selected file to another directory, and not
    // cm_EditCopy, which puts text on the clipboard.
    t.append({"AccListAttachments", Join({FrameKeys(),
                                          {{"F1", cm_HelpTopic},
                                           {"Shift+F4", cm_TileChildren},
                                           {"Shift+F5", cm_CascadeChildren},
                                           {"Ctrl+C", cm_AttachmentCopy}}})});
    return t;
}

// Holds a plain pointer to a literal, so that the whole hint table can be constexpr; the QString
// objects are made later, in HintTable(). An id with a second use in some window has both uses in
// its one text, as cm_PageUp does, because a lookup knows the id but not the window.
struct Hint {
    int id;
    const char *text;
};

// Status-line hints, one per command id.
constexpr Hint kHints[] = {
    {cm_OpenPacket, "Open a mail packet"},
    {cm_ClosePacket, "Close the mail packet and pack the replies"},
    {cm_SaveReplies, "Pack the replies written so far into the reply packet"},
    {cm_PrintMessage, "Print the message"},
    {cm_NewPacket, "Start an empty packet for a BBS you have called before"},
    {cm_NoAction, "Nothing to do"},
    {cm_ReopenReplies, "Open a reply packet again to change its replies"},
    {cm_CopyPtr, "Copy a pointer file for a BBS"},
    {cm_ReaderSpare, "Not available"},
    {cm_AttachmentCopy, "Copy the selected attachment to another directory"},
    {cm_ToggleInsert, "Switch between insert and overwrite typing"},
    {cm_ConferenceList, "Show the list of conferences"},
    {cm_AddConference, "Ask the BBS to add the selected conference"},
    {cm_DropConference, "Ask the BBS to drop the selected conference"},
    {cm_ShowNewFiles, "Show the list of new files on the BBS"},
    {cm_ShowBulletins, "Show the bulletins of the packet"},
    {cm_ShowNews, "Show the BBS news"},
    {cm_ShowSessionLog, "Show the log of the mail session"},
    {cm_ShowWelcome, "Show the BBS welcome screen"},
    {cm_ShowGoodbye, "Show the BBS goodbye screen"},
    {cm_BbsInfo, "Show what the packet says about the BBS"},
    {cm_MessageIndex, "List the messages of this conference"},
    {cm_NextMessage, "Go to the next message"},
    {cm_PreviousMessage, "Go to the previous message"},
    {cm_EnterMessage, "Write a new message"},
    {cm_Reply, "Reply to this message"},
    {cm_SearchMessages, "Search the packet for messages"},
    {cm_ExportMessage, "Save the message to a text file"},
    {cm_PreviousConference, "Go to the previous conference with messages"},
    {cm_NextConference, "Go to the next conference with messages"},
    {cm_ViewAsAnsi, "Show the message as ANSI art"},
    {cm_ShowAttachments, "Show the files attached to messages in this packet"},
    {cm_TaglineThief, "Take the tagline of this message for your own list"},
    {cm_PasteAsQuote, "Paste the clipboard as quoted text"},
    {cm_EditReply, "Edit this reply again"},
    {cm_DeleteReply, "Delete this reply, or bring it back"},
    {cm_SpellCheck, "Check the spelling of the message"},
    {cm_WrapParagraph, "Wrap the paragraph without quote marks"},
    {cm_ImportText, "Insert a text file at the cursor"},
    {cm_NextConferenceKeepView, "Go to the next conference with messages"},
    {cm_FirstMessage, "Go to the first message"},
    {cm_LastMessage, "Go to the last message"},
    {cm_ExportAndEdit, "Save the message to a text file and open it in the editor"},
    {cm_InsertUserText, "Insert one of your saved texts"},
    {cm_PageOrNext, "Show the next page, or the next message at the end"},
    {cm_SaveMessage, "Save the message in the reply packet"},
    {cm_CancelMessage, "Throw this message away"},
    {cm_EditHeader, "Change who the message is to, its subject and conference"},
    {cm_CopyButton, "Copy the selection to the clipboard"},
    {cm_CutButton, "Cut the selection to the clipboard"},
    {cm_PageUp, "Scroll up a page (in the reply editor: paste)"},
    {cm_PageDown, "Scroll down a page (in the reply editor: save a copy for each addressee)"},
    {cm_AnsiLineUp, "Scroll up a line"},
    {cm_AnsiLineDown, "Scroll down a line"},
    {cm_CloseViewer, "Close the viewer"},
    {cm_LineDown, "Scroll down a line (in the ANSI viewer: show the session log)"},
    {cm_LineUp, "Scroll up a line (in the ANSI viewer: show the new files)"},
    {cm_ViewWelcome, "Show the welcome screen"},
    {cm_ViewGoodbye, "Show the goodbye screen"},
    {cm_ViewNews, "Show the news"},
    {cm_ChooseBulletin, "Choose a bulletin to show"},
    {cm_InsertModeChanged, "Apply the typing mode to the editor"},
    {cm_EditAddressBook, "Edit your address book"},
    {cm_ChooseReaderFont, "Choose the font of the message reader"},
    {cm_EditSubjectList, "Edit your list of subjects"},
    {cm_FontsChanged, "Apply the changed fonts"},
    {cm_PacketOptions, "Set how packets are kept and named"},
    {cm_UserTexts, "Edit your saved texts"},
    {cm_PrivateDictionaries, "Edit your own spelling dictionaries"},
    {cm_Configuration, "Change the settings of Ravlen"},
    {cm_SkipToNextThread, "Skip the rest of this thread"},
    {cm_CopyAttachment, "Copy the attached file to a directory"},
    {cm_ForwardMessage, "Forward this message to someone"},
    {cm_ScrollTop, "Go to the top of the message"},
    {cm_ScrollBottom, "Go to the end of the message"},
    {cm_ExportAndPrint,
     "Print the message with your print program (in the reply editor: save without signature)"},
    {cm_OpenListMessage, "Show the selected message"},
    {cm_FolderViewer, "Open the folders of saved messages"},
    {cm_AddToFolder, "Save the message in a folder"},
    {cm_PackFolders, "Free the space of deleted folder messages"},
    {cm_CharacterMap, "Pick special characters to insert"},
    {cm_FindInList, "Find text in the list"},
    {cm_FindNextInList, "Find the same text further down the list"},
    {cm_ContextHelp, "Help on this window"},
    {cm_HelpTopic, "Open the help"},
    {cm_HelpOnHelp, "How to use the help"},
    {cm_About, "About Ravlen"},
    {cm_BackupFolders, "Make a backup copy of the folders"},
    {cm_RestoreFolders, "Put the folders back from the backup copy"},
    {cm_ListDown, "Move down the list"},
    {cm_JumpReplyOriginal, "Jump between a reply and the message it answers"},
    {cm_WrapWithQuotes, "Wrap the paragraph and keep its quote marks"},
    {cm_SelectAll, "Select the whole text"},
    {cm_Rot13, "Encode or decode the text with ROT13"},
    {cm_Undo, "Undo the last change"},
    {cm_Redo, "Redo the change you undid"},
    {cm_SortByNumber, "Sort the messages by number"},
    {cm_SortByThread, "Sort the messages by thread"},
    {cm_SortByFrom, "Sort the messages by who wrote them"},
    {cm_SortByTo, "Sort the messages by who they are to"},
    {cm_UpdateMenuChecks, "Update the menu marks"},
    {cm_ReadSelected, "Read only the selected messages"},
    {cm_FindNextConference, "Find the same text further down the conferences"},
    {cm_FindConference, "Find a conference by its name"},
    {cm_HelpIndex, "Show the index of the help"},
    {cm_HelpSearch, "Search the help for a word"},
    {cm_EditCut, "Cut the selection to the clipboard"},
    {cm_EditCopy, "Copy the selection to the clipboard"},
    {cm_EditPaste, "Paste the clipboard"},
    {cm_EditClear, "Delete the selection"},
    {cm_EditClearAll, "Delete the whole text"},
    {cm_ArrangeIcons, "Line up the minimised windows"},
    {cm_TileChildren, "Show the windows side by side"},
    {cm_CascadeChildren, "Stack the windows one over another"},
    {cm_CloseAll, "Close the packet and every window"},
    {cm_Exit, "Leave Ravlen"},
    {cm_ExitKeepPacket, "Leave Ravlen and keep the packet open for next time"},
    {cm_ToggleWindowPositions, "Remember where the windows are"},
    {kGeneralHintId, "Press F1 for help"},
};

// Built by the first call and kept until the program ends. Menu() gives out the address of this
// object, so it has to remain a static and not become a returned copy.
const MenuDef &MainMenu() {
    static const MenuDef menu = BuildMainMenu();
    return menu;
}

// Accelerators() returns pointers to elements of this list. It is const for that reason as well:
// appending a table later could move the elements and leave those pointers dangling.
const QList<AccelTable> &Tables() {
    static const QList<AccelTable> tables = BuildTables();
    return tables;
}

// Turns the array into a hash once, so that a hint is found by id without a walk through all the
// rows.
const QHash<int, QString> &HintTable() {
    static const QHash<int, QString> table = [] {
        QHash<int, QString> h;
        // Inserting an id that is already there replaces its text, so of two rows with the same id
        // the later one wins. The texts are read as Latin-1, one character for each byte; a letter
        // stored as two bytes of UTF-8 would show up as two wrong characters. Plain ASCII text
        // comes out unchanged.
        for (const Hint &hint : kHints)
            h.insert(hint.id, QString::fromLatin1(hint.text));
        return h;
    }();
    return table;
}

// Dialog templates the windows ask for by name.
const QStringList &Dialogs() {
    // The spelling here decides which file is opened, because CanonicalDialogName() returns these
    // strings and Qt resource paths depend on case. Each name must be written exactly like its .ui
    // file. A name in the list does not prove that the template exists; HasDialog() tests that.
    static const QStringList names = {
        // packets
        "NewPacket", "ReOpenReplies", "CopyPtr", "PACKET_OPT", "FileOpen", "Rename", "DIRECTORYPICKER",
        // reading
        "BBSINFO", "SearchMsg", "SearchDlg", "FindConf", "CopyAttachment", "FORWARD",
        // writing
        "EnterDialog", "ReplyDialog", "Carbon", "GetString", "EditPick", "LargePick", "ADDADDRESS",
        "USERTEXT", "EDITUSERTEXT", "SELECTUSERTEXT", "SELECTTAGLINE", "SelectTaglineFile", "TaglineConfig",
        "EDITDIC",
        // folders
        "AddFolder", "AddFolderMessage", "Folder_CopyMove", "Folder_View", "ViewMsgFolder", "FOLDEROPTIONS",
        // configuration
        "OPT_GENERAL", "OPT_PATHS", "OPT_READ", "OPT_FILTER", "OPT_REPLIES", "OPT_TAGLINES", "OPT_FONTS",
        "OPT_SOUND", "OPT_EDITOR", "OPT_ADDTAGLINE", "PathConfig2",
        // other
        "About2",
        // spelling, export and printing
        "SpellerPopup", "SpellerSetup", "CEXPORT", "PageSetup", "PrintDlgBox", "PrintGo"};
    return names;
}

// Gives a listed name its listed spelling: "about2" and "ABOUT2" both become "About2". A name that
// is not listed comes back as it was, so its template can still be found if the caller spells it
// exactly.
QString CanonicalDialogName(const QString &name) {
    for (const QString &d : Dialogs())
        if (d.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return name;
}

// Names from callers end up in a resource path: only plain names are looked up.
bool IsPlainName(const QString &name) {
    // An empty name would lead to the path ":/dialogs/.ui". Two dots in a row are refused here
    // because the loop below lets single dots through, so "a.b" passes and "a..b" does not.
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    // Slashes, colons, backslashes and spaces all fail this test, so a name cannot add a directory
    // level: "a/b" is refused at the slash. Letters and digits of any script pass, not just ASCII
    // ones.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    return true;
}

} // namespace

// There is one menu, and any other name gives null. The object belongs to this module, so callers
// must not delete it.
const MenuDef *Resources::Menu(const QString &name) {
    return Key(name) == QLatin1String("QWKMENU") ? &MainMenu() : nullptr;
}

// The result points into the static list and must not be deleted; an unknown name gives null.
// Whole names are compared, so "accread" finds AccRead and cannot end up at AccReadRep.
const AccelTable *Resources::Accelerators(const QString &name) {
    const QString key = Key(name);
    for (const AccelTable &t : Tables())
        if (Key(t.name) == key)
            return &t;
    return nullptr;
}

// The names come in table order and in their written case, and each can be passed back to
// Accelerators().
QStringList Resources::AcceleratorTableNames() {
    QStringList names;
    for (const AccelTable &t : Tables())
        names << t.name;
    return names;
}

// Bulletin commands form a range of ids, so their text is made from the number instead of being
// stored. The count starts at 1: cm_ShowBulletinFirst gives "Show bulletin 1" and the id four
// higher gives "Show bulletin 5". The range is tested first, so a row in the hint table for one of
// these ids would not be used.
QString Resources::String(int id) {
    if (id >= cm_ShowBulletinFirst && id <= cm_ShowBulletinLast)
        return QStringLiteral("Show bulletin %1").arg(id - cm_ShowBulletinFirst + 1);
    // value() returns an empty string for an unknown id and adds nothing to the hash.
    return HintTable().value(id);
}

// Gives the names as listed, whether or not a template exists for each of them.
QStringList Resources::DialogNames() {
    return Dialogs();
}

// The name is checked first, then brought to its listed spelling, and only then put into the path:
// "searchmsg" leads to ":/dialogs/SearchMsg.ui". A refused name and a missing template both give
// an empty string.
QString Resources::DialogTemplatePath(const QString &name) {
    if (!IsPlainName(name))
        return {};
    const QString path = QStringLiteral(":/dialogs/%1.ui").arg(CanonicalDialogName(name));
    // The test is needed because a listed name may have no template, and an unlisted one reaches
    // this point too.
    return QFile::exists(path) ? path : QString();
}

// Asks for the path itself, so the two methods cannot disagree about a name.
bool Resources::HasDialog(const QString &name) {
    return !DialogTemplatePath(name).isEmpty();
}

// Type and name both become parts of the path, so both are checked. They are used as spelled,
// without the case mapping that dialog names get.
QByteArray Resources::Data(const QString &type, const QString &name) {
    if (!IsPlainName(type) || !IsPlainName(name))
        return {};
    QFile f(QStringLiteral(":/res/%1/%2").arg(type, name));
    // A refused name, a missing resource and an empty one all give an empty array, so a caller
    // cannot tell them apart by the result.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The array holds its own copy of the bytes; the file is closed when f goes out of scope.
    return f.readAll();
}
