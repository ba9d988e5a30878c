#pragma once

// Command identifiers shared by the menu, the accelerator tables and the toolbar.
// A few numbers mean different things in different windows; those carry one name per meaning.

// Packets and the frame
constexpr int cm_OpenPacket = 102;
constexpr int cm_ClosePacket = 103;
constexpr int cm_SaveReplies = 104;
constexpr int cm_NewPacket = 106;
constexpr int cm_NoAction = 107; // accepted and ignored
constexpr int cm_ReopenReplies = 108;
constexpr int cm_CopyPtr = 109;
constexpr int cm_ReaderSpare = 201; // enabled with a reader, handled by no window
constexpr int cm_ToggleInsert = 295;
constexpr int cm_ConferenceList = 301;
constexpr int cm_ExitKeepPacket = 24341;
constexpr int cm_Exit = 24340;
constexpr int cm_ToggleWindowPositions = 24342;

// Conference list
constexpr int cm_AddConference = 304;
constexpr int cm_DropConference = 305;
constexpr int cm_FindConference = 8799;
constexpr int cm_FindNextConference = 8798;
constexpr int cm_ListDown = 1111; // conference list: one line down; quick message list: a page down

// Packet text files
constexpr int cm_ShowNewFiles = 401;
constexpr int cm_ShowBulletins = 402;
constexpr int cm_ShowNews = 403;
constexpr int cm_ShowSessionLog = 404;
constexpr int cm_ShowWelcome = 405;
constexpr int cm_ShowGoodbye = 406;
constexpr int cm_BbsInfo = 407;

// Reading
constexpr int cm_MessageIndex = 501;
constexpr int cm_NextMessage = 502;
constexpr int cm_PreviousMessage = 503;
constexpr int cm_EnterMessage = 504;
constexpr int cm_Reply = 505;
constexpr int cm_SearchMessages = 506;
constexpr int cm_ExportMessage = 507;
constexpr int cm_PreviousConference = 508;
constexpr int cm_NextConference = 509;
constexpr int cm_ViewAsAnsi = 510;
constexpr int cm_ShowAttachments = 511;
constexpr int cm_TaglineThief = 517;
constexpr int cm_EditReply = 519;
constexpr int cm_DeleteReply = 520;
constexpr int cm_NextConferenceKeepView = 525; // next conference without leaving the plain text view
constexpr int cm_FirstMessage = 530;
constexpr int cm_LastMessage = 531;
constexpr int cm_ExportAndEdit = 534;
constexpr int cm_PageOrNext = 559;
constexpr int cm_PageUp = 585;
constexpr int cm_PageDown = 586;
constexpr int cm_LineDown = 590;
constexpr int cm_LineUp = 591;
constexpr int cm_SkipToNextThread = 645;
constexpr int cm_CopyAttachment = 654;
constexpr int cm_ForwardMessage = 660;
constexpr int cm_ScrollTop = 680;
constexpr int cm_ScrollBottom = 681;
constexpr int cm_ExportAndPrint = 682;
constexpr int cm_PrintMessage = 105;
constexpr int cm_JumpReplyOriginal = 2454;
constexpr int cm_Rot13 = 5236;

// Sort orders of a message list
constexpr int cm_SortByNumber = 5555;
constexpr int cm_SortByThread = 5556;
constexpr int cm_SortByFrom = 5557;
constexpr int cm_SortByTo = 5558;
constexpr int cm_UpdateMenuChecks = 5560; // sent to the active child whenever the menu opens

// Quick message list
constexpr int cm_OpenListMessage = 690;
constexpr int cm_FindInList = 796;
constexpr int cm_FindNextInList = 797;
constexpr int cm_ReadSelected = 7456;

// ANSI viewer (587 to 595 are its own; 590 and 591 differ from the reader's)
constexpr int cm_AnsiLineUp = 587;
constexpr int cm_AnsiLineDown = 588;
constexpr int cm_CloseViewer = 589;
constexpr int cm_ViewSessionLog = 590;
constexpr int cm_ViewNewFiles = 591;
constexpr int cm_ViewWelcome = 592;
constexpr int cm_ViewGoodbye = 593;
constexpr int cm_ViewNews = 594;
constexpr int cm_ChooseBulletin = 595;
constexpr int cm_ShowBulletinFirst = 1601; // bulletin 1; bulletin n is cm_ShowBulletinFirst + n - 1
constexpr int cm_ShowBulletinLast = 1630;  // bulletin 30

// Reply editor (its buttons 580 to 586 send their own number; 585, 586 and 682 differ from the reader's)
constexpr int cm_SaveMessage = 580;
constexpr int cm_CancelMessage = 581;
constexpr int cm_EditHeader = 582;
constexpr int cm_CopyButton = 583;
constexpr int cm_CutButton = 584;
constexpr int cm_PasteButton = 585;
constexpr int cm_SaveCarbonCopy = 586;
constexpr int cm_SaveNoSignature = 682;
constexpr int cm_InsertModeChanged = 598;
constexpr int cm_PasteAsQuote = 518;
constexpr int cm_SpellCheck = 521;
constexpr int cm_WrapParagraph = 522;
constexpr int cm_ImportText = 523;
constexpr int cm_InsertUserText = 535;
constexpr int cm_CharacterMap = 780;
constexpr int cm_WrapWithQuotes = 5233;
constexpr int cm_SelectAll = 5234;
constexpr int cm_Undo = 5454;
constexpr int cm_Redo = 5455;
constexpr int cm_EditCut = 24320;
constexpr int cm_EditCopy = 24321;
constexpr int cm_EditPaste = 24322;
constexpr int cm_EditClear = 24323;
constexpr int cm_EditClearAll = 24324;

// Lists, texts and options
constexpr int cm_EditAddressBook = 604;
constexpr int cm_ChooseReaderFont = 605;
constexpr int cm_EditSubjectList = 606;
constexpr int cm_FontsChanged = 610;
constexpr int cm_PacketOptions = 611;
constexpr int cm_UserTexts = 612;
constexpr int cm_PrivateDictionaries = 613;
constexpr int cm_Configuration = 616;

// Folders
constexpr int cm_FolderViewer = 701;
constexpr int cm_AddToFolder = 702;
constexpr int cm_PackFolders = 703;
constexpr int cm_BackupFolders = 1105;
constexpr int cm_RestoreFolders = 1106;

// Attachment window
constexpr int cm_AttachmentCopy = 222;

// Help
constexpr int cm_ContextHelp = 901;
constexpr int cm_HelpTopic = 902;
constexpr int cm_HelpOnHelp = 905;
constexpr int cm_About = 999;
constexpr int cm_HelpIndex = 9147;
constexpr int cm_HelpSearch = 9148;

// Child windows
constexpr int cm_ArrangeIcons = 24335;
constexpr int cm_TileChildren = 24336;
constexpr int cm_CascadeChildren = 24337;
constexpr int cm_CloseAll = 24338;

// Hint string id of the general hint (not a command)
constexpr int kGeneralHintId = 9999;
