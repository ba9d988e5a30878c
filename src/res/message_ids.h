#pragma once

#include <QtGlobal>

// Private window message numbers (see platform/private_message.h for how they travel).

// Between a reader and its quick message list
constexpr int pm_ShowBlock = 880; // w 0/1: show the message at Block l (1 also focuses); w 2: list closed
// reader -> list: new conference; list -> reader: next (w 1) or previous (other w)
constexpr int pm_ChangeConference = 881;
// list -> reader: print the message at Block l by itself; answers 0 when the user cancelled
constexpr int pm_PrintBlock = 105;
// list -> reader: w 0 export the shown message, w 2 the message at Block l, w 1 one message of a
// selection (l points to an ExportRun)
constexpr int pm_ExportBlock = 507;
constexpr int pm_ForwardBlock = 660; // list -> reader: forward the message at Block l
constexpr int pm_RefreshReadMark = 883;   // reader -> list: refresh the selected line's read marker
constexpr int pm_ColorTextClicked = 1001; // colour text window -> reader: left button; show the plain view

// To the frame
constexpr int pm_SelectConference = 881; // child -> frame -> conference list: select the line of conference w
constexpr int pm_ShowHint = 1224;        // draw the menu hint of the frame's current hint id
constexpr int pm_RefreshConfList = 1796;
constexpr int pm_ReaderContext = 1797;
constexpr int pm_ReplyReaderContext = 1798;
constexpr int pm_DisableSaveReplies = 1799;
constexpr int pm_EnableSaveReplies = 1800;
constexpr int pm_ListContext = 1801;
constexpr int pm_RepliesChanged = 1802; // refreshes the conference list, as pm_RefreshConfList
constexpr int pm_EditorContext = 1803;
constexpr int pm_AnsiContext = 1804;
constexpr int pm_ReplyToHeader = 3823; // from the folder viewer: l points to a StoredReplyRequest
// To a reader: w 1, l = FolderRequest(block, folder so far or -1 to ask); answers the folder used.
constexpr int pm_AddToFolder = 702;
constexpr qintptr FolderRequest(qint32 block, qint32 folderId) {
    return qintptr((quint64(quint32(block)) << 32) | quint32(folderId));
}
constexpr qint32 FolderRequestBlock(qintptr l) {
    return qint32(quint64(l) >> 32);
}
constexpr qint32 FolderRequestFolder(qintptr l) {
    return qint32(quint32(quint64(l) & 0xFFFFFFFFu));
}
constexpr int pm_FindReader = 4324;    // also asked of each reader, which answers its conference index
constexpr int pm_OpenReader = 9292;    // w conference index, l message position
constexpr int pm_RunSearch = 506;      // from the toolbar: run the message search

// From the toolbar
constexpr int pm_ToolbarHint = 9999; // w command id, or w 0 and l 10 for the general hint
constexpr int pm_Layout = 1144;      // w non-zero, l points to the free client rectangle

// Broadcast once a minute by the frame to every child
constexpr int pm_Tick = 32690;

// The progress meter control takes its position 0 to 100 by this message
constexpr int pm_MeterPosition = 0x7F3C;
