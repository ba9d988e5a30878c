#pragma once
#include <QList>
#include <QString>

// The windows that bring their own accelerator table and enable set when they become active.
enum class CommandContext { Frame, ConfList, Reader, ReaderReplies, Editor, MessageList, Ansi };

struct CommandContextDef {
    QString Table;         // accelerator table name in the resource module
    QList<int> Enabled;
    QList<int> Disabled;
    bool PacketCommands;   // the six text-file commands follow the packet's flags
};

// Flags of the open packet that decide the attachment and text-file commands.
struct PacketFileFlags {
    bool Attachments = false;
    bool Welcome = false;
    bool Goodbye = false;
    bool NewFiles = false;
    bool Bulletins = false;
    bool News = false;
    bool SessionLog = false;
};

const CommandContextDef &ContextDef(CommandContext context);

// The enable state every command gets when a context is installed: (id, enabled) pairs in a
// fixed order; ids the context leaves alone are absent.
QList<QPair<int, bool>> ContextCommandStates(CommandContext context, const PacketFileFlags &flags);
