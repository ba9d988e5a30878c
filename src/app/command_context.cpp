/*
 * Holds, for each kind of active window, the accelerator table name and the command ids it
 * switches on and off. The table is built once, on first use, and looked up by the numeric value
 * of CommandContext. ContextCommandStates turns an entry into a list of id and state pairs, then
 * adds the commands that depend on the files in the open packet. An id in neither list and not
 * added there is missing from the result.
 */
#include "app/command_context.h"

#include <QPair>

namespace {

struct Range {
    int From;
    int To;
};

// Both ends of a range count, so {501, 510} gives ten ids. A range whose From is above its To
// gives none.
QList<int> Expand(std::initializer_list<Range> ranges) {
    QList<int> ids;
    for (const Range &r : ranges)
        for (int id = r.From; id <= r.To; ++id)
            ids.append(id);
    return ids;
}

Range One(int id) { return {id, id}; }

CommandContextDef Make(const char *table, std::initializer_list<Range> on, std::initializer_list<Range> off,
                       bool packetCommands) {
    return {QString::fromLatin1(table), Expand(on), Expand(off), packetCommands};
}

const QList<CommandContextDef> &Table() {
    // Entries must be appended in the order of the CommandContext enumerators, since the enum
    // value is the index. A new context needs its entry at the same position.
    static const QList<CommandContextDef> defs = [] {
        QList<CommandContextDef> d;
        // Frame alone: every packet command greyed, the text-file commands with them.
        d.append(Make("RavlenCommands", {},
                      {One(103), One(105), One(201), One(301), One(304), One(305), {401, 407}, {501, 510},
                       {517, 523}, One(530), One(531), One(535), One(585), One(586), One(660), One(702),
                       One(780), One(796), One(797), One(2454), One(5233), One(5234), One(5236), One(5454),
                       One(5455), One(8798), One(8799), {24320, 24324}, One(24335), One(24336), One(24337),
                       One(24341), One(7456), One(534), One(682)},
                      false));
        // Ids 401 to 406 are in neither list, here and in the other contexts with packetCommands
        // set, because their state comes from the packet's flags.
        d.append(Make("ListConfCommands",
                      {One(103), One(304), One(305), One(407), One(504), One(506), One(8799), One(24335),
                       One(24336), One(24337), One(24341)},
                      {One(105), One(201), One(301), One(501), One(502), One(503), One(505), {507, 510},
                       {517, 523}, One(530), One(531), One(535), One(585), One(586), One(660), One(702),
                       One(780), One(796), One(797), One(2454), One(5233), One(5234), One(5236), One(5454),
                       One(5455), One(8798), {24320, 24324}, One(7456), One(534), One(682)},
                      true));
        // Shared by both reader tables, so a command added here is live in each of them. It must
        // then be absent from both of their off lists.
        const std::initializer_list<Range> readerOn = {
            One(103), One(105), One(201), One(301), One(407), {501, 510}, One(517), One(530), One(531),
            One(585), One(586), One(660), One(702), One(2454), One(5234), One(5236), One(24321), One(24335),
            One(24336), One(24337), One(24341), One(534), One(682)};
        d.append(Make("AccRead", readerOn,
                      {One(304), One(305), {518, 523}, One(535), One(780), One(796), One(797), One(5233),
                       One(5454), One(5455), One(8798), One(8799), One(24320), One(24322), One(24323),
                       One(24324), One(7456)},
                      true));
        // The off list is that of AccRead with 518 to 523 split into 518 and 521 to 523. That
        // leaves out 519 and 520, which are switched on below. An id in both lists would get two
        // pairs, with the disabled one later.
        CommandContextDef replies = Make("AccReadRep", readerOn,
                                         {One(304), One(305), One(518), {521, 523}, One(535), One(780),
                                          One(796), One(797), One(5233), One(5454), One(5455), One(8798),
                                          One(8799), One(24320), One(24322), One(24323), One(24324),
                                          One(7456)},
                                         true);
        replies.Enabled << 519 << 520;
        d.append(replies);
        // The one context that switches on 518, 521 to 523, 535, 780, 5233, 5454 and 5455. In turn
        // 519 and 520, live in the reply reader, are greyed here.
        d.append(Make("ACCWrite",
                      {One(103), One(407), One(504), One(506), One(518), One(521), One(522), One(523),
                       One(535), One(780), One(5233), One(5234), One(5236), One(5454), One(5455),
                       {24320, 24324}, One(24335), One(24336), One(24337), One(24341), One(682)},
                      {One(105), One(201), One(301), One(304), One(305), One(501), One(502), One(503),
                       One(505), {507, 510}, One(517), One(519), One(520), One(530), One(531), One(585),
                       One(586), One(660), One(702), One(796), One(797), One(2454), One(8798), One(8799),
                       One(7456), One(534)},
                      true));
        d.append(Make("ListCommands",
                      {One(103), One(105), One(407), {502, 509}, One(660), One(702), One(796), One(24335),
                       One(24336), One(24337), One(24341), One(7456)},
                      {One(201), One(301), One(304), One(305), One(501), One(510), {517, 523}, One(530),
                       One(531), One(535), One(585), One(586), One(780), One(2454), One(5233), One(5234),
                       One(5236), One(5454), One(5455), One(8798), One(8799), {24320, 24324}, One(534),
                       One(682)},
                      true));
        // With an empty off list and no packet commands, this context only switches four ids on
        // and says nothing about the others.
        d.append(Make("AnsiCommands", {One(502), One(503), One(585), One(586)}, {}, false));
        // The thread skip is in the Message menu though no table binds it: live where messages are
        // read or listed, greyed where none is.
        constexpr int kSkipToNextThread = 645;
        // These loops index by enum value, so they must come after the last append. Ansi is in
        // neither loop and so leaves this command alone.
        for (CommandContext c :
             {CommandContext::Reader, CommandContext::ReaderReplies, CommandContext::MessageList})
            d[static_cast<int>(c)].Enabled << kSkipToNextThread;
        for (CommandContext c : {CommandContext::Frame, CommandContext::ConfList, CommandContext::Editor})
            d[static_cast<int>(c)].Disabled << kSkipToNextThread;
        // The reader's copy of its message's file: the reader enables it while its message has one.
        constexpr int kCopyAttachment = 654;
        // The two reader contexts are left out on purpose of this list: an entry there would
        // overwrite the state that the reader sets.
        for (CommandContext c : {CommandContext::Frame, CommandContext::ConfList, CommandContext::Editor,
                                 CommandContext::MessageList})
            d[static_cast<int>(c)].Disabled << kCopyAttachment;
        return d;
    }();
    return defs;
}

} // namespace

// The reference points into a static list, so it stays valid after the call.
const CommandContextDef &ContextDef(CommandContext context) { return Table().at(static_cast<int>(context)); }

QList<QPair<int, bool>> ContextCommandStates(CommandContext context, const PacketFileFlags &flags) {
    const CommandContextDef &def = ContextDef(context);
    QList<QPair<int, bool>> states;
    for (int id : def.Enabled)
        states.append({id, true});
    for (int id : def.Disabled)
        states.append({id, false});
    // No list contains 511, so this is its only pair. For Ansi it is left out, and the result is
    // just the four enabled ids.
    if (context != CommandContext::Ansi)
        states.append({511, flags.Attachments});
    if (def.PacketCommands) {
        states.append({405, flags.Welcome});
        states.append({406, flags.Goodbye});
        states.append({401, flags.NewFiles});
        states.append({402, flags.Bulletins});
        states.append({403, flags.News});
        states.append({404, flags.SessionLog});
    }
    return states;
}
