/*
 * Decides which message a reader shows next and records it in a ReadingState shared by reference
 * with the owner; whatever must be seen or heard goes out through ReadingEffects. Opening a
 * conference or moving to another one rebuilds the list under freshly read skip lists and then
 * picks a position, which counts from 1 while the list is indexed from 0. The two Enter methods
 * change the state but leave Display to their callers. Once the state is Empty, moves between
 * messages and conferences do nothing until Open or OpenAtBlock clears it.
 */
#include "read/reading_order.h"

#include "app/settings.h"
#include "config/sounds.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"
#include "platform/prompt.h"
#include "read/message_access.h"
#include "read/read_marks.h"
#include "res/message_ids.h"

namespace {

const QString kStatusCaption = QStringLiteral("Status");
const QString kSkippedText = QStringLiteral("All messages in this conference have been skipped");
const QString kRereadCaption = QStringLiteral("Read Messages");
const QString kRereadText =
    QStringLiteral("You have already read the messages in this conference, would you like to re-read them?");

// The busy flag for as long as it lives, so every way out of a conference change clears it.
class BusyFlag {
public:
    explicit BusyFlag(bool &flag) : Flag(flag) { Flag = true; }
    // Writes false rather than the earlier value, so two of these must not overlap on the same
    // flag.
    ~BusyFlag() { Flag = false; }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    bool &Flag;
};

// An index the table does not hold gives 0. Callers compare the result only with the personal and
// replies conference numbers.
quint16 NumberAt(const ConfTable &table, int index) {
    const ConfEntry *entry = table.Find(index);
    return entry ? entry->Number : 0;
}

} // namespace

ReadingEffects::~ReadingEffects() = default;

ReadingOrder::ReadingOrder(AppState &app, PacketState &packet, ReadMarks &marks, ReadingEffects &effects,
                           ReadingState &state)
    : App(app), Packet(packet), Marks(marks), Effects(effects), State(state) {}

void ReadingOrder::LoadSkipLists() {
    Skip.Load(App.ProgramDir);
}

// Uses the lists as last loaded, so Rebuild loads them first. The user's name is converted to PC
// bytes because the test compares it with header bytes.
SkipTest ReadingOrder::CurrentSkipTest() const {
    const quint16 number = NumberAt(Packet.Table, State.ConfIndex);
    SkipOptions options;
    options.Replies = number == kRepliesConference;
    options.HideOwn = App.Cfg.HidePersonal == 1 && number != kPersonalConference;
    options.UserName = UnicodeToOem(App.Run.PacketUserName);
    return MakeSkipTest(Skip, options);
}

// Reads the skip files again on each build, so edits to them count from the next conference
// change. The sort mode is taken from the old list before that list is released, which keeps a
// reader's chosen order across conferences.
BuiltMessageList ReadingOrder::Rebuild() {
    LoadSkipLists();
    State.IsReplyConf = NumberAt(Packet.Table, State.ConfIndex) == kRepliesConference;
    const int mode = State.List ? State.List->SortMode() : App.Cfg.SortOrder;
    State.List.reset();
    BuiltMessageList built = BuildMessageList(MessageSource::Of(Packet, App.Run.WorkPath), Packet.Table,
                                              State.ConfIndex, mode, Marks, CurrentSkipTest());
    State.List = std::make_shared<MessageList>(std::move(built.List));
    // The list itself now belongs to State; callers may use only the counts of the returned value.
    built.List = MessageList(mode);
    return built;
}

// As a position from 1, the result is the last message of the leading read run, not the first
// unread one: with messages 1 to 3 read and 4 unread it gives 3. An unread first message gives 1.
qint32 ReadingOrder::LeadingReadCount() const {
    qint32 read = 0;
    const MessageList &list = *State.List;
    while (read < list.Count() && IsEntryRead(Marks, list.At(read)))
        ++read;
    return qMax(read, 1);
}

bool ReadingOrder::AskReread() {
    return CurrentPrompter().Ask(kRereadCaption, kRereadText, PromptIcon::Question, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

void ReadingOrder::ShowSkipped() {
    CurrentPrompter().Ask(kStatusCaption, kSkippedText, PromptIcon::Information, PromptButtons::Ok);
}

// Empty is set before the effect is called, so a move tried from inside BecameEmpty already
// returns at once.
void ReadingOrder::MakeEmpty() {
    State.Empty = true;
    Effects.BecameEmpty();
}

void ReadingOrder::SendContext() {
    Effects.SendToFrame(State.IsReplyConf ? pm_ReplyReaderContext : pm_ReaderContext, 0);
}

void ReadingOrder::Open(int confIndex, qint32 requested) {
    State.ConfIndex = confIndex;
    State.ReadAll = false;
    State.Empty = false;
    if (!State.List)
        State.List = std::make_shared<MessageList>(App.Cfg.SortOrder);
    Rebuild();
    ChooseStart(requested);
}

// ReadAll stays false here, so NextMessage goes on from this message to the next unread one.
void ReadingOrder::OpenAtBlock(int confIndex, qint32 block) {
    State.ConfIndex = confIndex;
    State.ReadAll = false;
    State.Empty = false;
    if (!State.List)
        State.List = std::make_shared<MessageList>(App.Cfg.SortOrder);
    Rebuild();
    const qsizetype at = State.List->IndexOfBlock(block);
    if (at < 0) {
        CurrentPrompter().Ask(QStringLiteral("Error"), QStringLiteral("The message is hidden by the skip lists."),
                              PromptIcon::Exclamation, PromptButtons::Ok);
        MakeEmpty();
        return;
    }
    SendContext();
    State.Position = qint32(at + 1);
    if (App.Cfg.ListMsgsOnOpen)
        Effects.OpenQuickList();
    Effects.Display();
}

// Expects the list to be built and ReadAll to be cleared, as Open does. The re-read question comes
// up only when no particular position is requested, ScanNotify is on and every message is read,
// wherever the marks stand.
void ReadingOrder::ChooseStart(qint32 requested) {
    const qint32 count = qint32(State.List->Count());
    if (count == 0) {
        ShowSkipped();
        MakeEmpty();
        return;
    }
    SendContext();
    qint32 read = 0;
    for (qsizetype i = 0; i < State.List->Count(); ++i)
        read += IsEntryRead(Marks, State.List->At(i)) ? 1 : 0;
    const bool choose = requested == 0 || requested == 1;
    if (NumberAt(Packet.Table, State.ConfIndex) == kPersonalConference) {
        State.Position = 1;
        State.ReadAll = true;
    } else if (choose && read >= count) {
        if (App.Cfg.ScanNotify && !AskReread()) {
            MakeEmpty();
            return;
        }
        State.ReadAll = true;
        State.Position = 1;
    }
    // A requested position also applies in the personal conference; one past the end falls back to
    // 1, so 12 in a list of 10 starts at the top.
    if (requested > 1)
        State.Position = requested > count ? 1 : requested;
    if (choose && !State.ReadAll)
        State.Position = LeadingReadCount();
    if (App.Cfg.ListMsgsOnOpen)
        Effects.OpenQuickList();
    Effects.Display();
}

void ReadingOrder::NextMessage() {
    if (State.Busy || State.Empty)
        return;
    // Kept because the steps below run Position past the end of the list before another conference
    // is tried.
    const qint32 shown = State.Position;
    Effects.PlaySound(snd_NextMessage);
    ++State.Position;
    Effects.ShowColourView();
    const quint16 number = NumberAt(Packet.Table, State.ConfIndex);
    const bool skipRead = !State.ReadAll && number != kPersonalConference && number != kRepliesConference;
    // Valid only until EnterNextConference, which replaces the list; nothing below the switch may
    // use it.
    const MessageList &list = *State.List;
    while (State.Position <= list.Count()) {
        if (!skipRead || !IsEntryRead(Marks, list.At(State.Position - 1))) {
            Effects.Display();
            return;
        }
        ++State.Position;
    }
    switch (EnterNextConference()) {
    case Entered::Listed:
        Effects.Display();
        Effects.ShowColourView();
        break;
    // With 10 messages and the last one shown, Position is 11 by now and EnterNextConference has
    // put that 11 back, so the 10 has to be restored here.
    case Entered::Stayed:
        State.Position = shown;
        break;
    case Entered::Empty:
        break;
    }
}

void ReadingOrder::PreviousMessage() {
    if (State.Busy || State.Empty)
        return;
    Effects.PlaySound(snd_NextMessage);
    --State.Position;
    Effects.ShowColourView();
    // Having gone back, the user may be among read messages; without this NextMessage would jump
    // over them. Entering another conference clears it again.
    State.ReadAll = true;
    // When no other conference qualifies, the call leaves Position at 1, so the first message is
    // displayed again.
    if (State.Position <= 0 && EnterPreviousConference() == Entered::Empty)
        return;
    Effects.Display();
}

void ReadingOrder::NextConference(bool keepView) {
    if (State.Busy || State.Empty)
        return;
    if (EnterNextConference() != Entered::Listed)
        return;
    if (!keepView)
        Effects.ShowColourView();
    Effects.Display();
}

void ReadingOrder::PreviousConference() {
    if (State.Busy || State.Empty)
        return;
    if (EnterPreviousConference() == Entered::Empty)
        return;
    Effects.Display();
}

// Goes to the first later message with a different subject, read or not, and stays put when there
// is none. Only neighbours are compared, so a subject is passed as a whole only where the sort
// order keeps it together.
void ReadingOrder::SkipToNextThread() {
    if (State.Empty)
        return;
    const MessageList &list = *State.List;
    if (State.Position < 1 || State.Position > list.Count())
        return;
    const QByteArray &key = list.At(State.Position - 1).Subject;
    for (qint32 p = State.Position + 1; p <= list.Count(); ++p) {
        if (list.At(p - 1).Subject != key) {
            State.Position = p;
            Effects.Display();
            return;
        }
    }
}

void ReadingOrder::PageOrNext() {
    if (!Effects.PageDown())
        NextMessage();
}

bool ReadingOrder::Qualifies(int index) const {
    const ConfEntry *entry = Packet.Table.Find(index);
    if (!entry || entry->Count <= 0)
        return false;
    return entry->Number != kRepliesConference || App.Cfg.ReScanReplies;
}

// Searches forward and wraps round, trying the current conference last: from 3 with a last index
// of 5 the order is 4, 5, 0, 1, 2, 3. A sole qualifying conference is therefore entered again. An
// index missing from the table counts as 0.
int ReadingOrder::ChooseNextCandidate() const {
    const int current = Packet.Table.Find(State.ConfIndex) ? State.ConfIndex : 0;
    const int last = App.Run.LastConfIndex;
    for (int i = current + 1; i <= last; ++i)
        if (Qualifies(i))
            return i;
    for (int i = 0; i <= current; ++i)
        if (Qualifies(i))
            return i;
    return -1;
}

// Mirrors the forward search but leaves out the current conference: from 3 with a last index of 5
// the order is 2, 1, 0, 5, 4.
int ReadingOrder::ChoosePreviousCandidate() const {
    const int current = Packet.Table.Find(State.ConfIndex) ? State.ConfIndex : 0;
    for (int i = current - 1; i >= 0; --i)
        if (Qualifies(i))
            return i;
    for (int i = App.Run.LastConfIndex; i > current; --i)
        if (Qualifies(i))
            return i;
    return -1;
}

ReadingOrder::Entered ReadingOrder::EnterNextConference() {
    // Held through the prompts below, so a move that arrives while the re-read question is open is
    // ignored.
    BusyFlag busy(State.Busy);
    ScopedHourglass hourglass(Effects);
    const qint32 shown = State.Position;
    State.Position = 1;
    const int chosen = ChooseNextCandidate();
    if (chosen < 0) {
        State.Position = shown;
        return Entered::Stayed;
    }
    State.ConfIndex = chosen;
    State.ReadAll = false;
    const BuiltMessageList built = Rebuild();
    const qint32 count = qint32(State.List->Count());
    if (!App.Cfg.ScanNotify && count > 0)
        State.ReadAll = true;
    // Posted before the checks for an empty or fully read conference, so the frame follows the
    // selection even when the reader ends up empty.
    Effects.PostToFrame(pm_SelectConference, State.ConfIndex);
    if (count == 0) {
        ShowSkipped();
        MakeEmpty();
        return Entered::Empty;
    }
    const bool allRead = built.ReadCount >= count;
    qint32 firstUnread = built.FirstUnread;
    if (!App.Cfg.ScanNotify && allRead) {
        State.ReadAll = true;
        State.Position = 1;
    }
    if (NumberAt(Packet.Table, State.ConfIndex) == kPersonalConference) {
        State.Position = 1;
        firstUnread = 1;
        State.ReadAll = true;
    } else if (allRead && App.Cfg.ScanNotify) {
        if (!AskReread()) {
            MakeEmpty();
            return Entered::Empty;
        }
        State.ReadAll = true;
        State.Position = 1;
    }
    State.Position = qMax(State.Position, 1);
    // This start holds only when ReadAll is set; otherwise LeadingReadCount replaces it below.
    // With ScanNotify off the reader thus begins at the first unread message, with it on at the
    // last of the leading read ones.
    if (firstUnread > 0)
        State.Position = firstUnread;
    // Set only once the conference is really entered; after an empty list or a refused re-read,
    // CurConf still names the earlier one while State.ConfIndex has moved on.
    App.Run.CurConf = State.ConfIndex;
    if (!State.ReadAll)
        State.Position = LeadingReadCount();
    Effects.ConferenceEntered();
    if (State.Position > count) {
        State.Position = 1;
        State.ReadAll = true;
    }
    Effects.ListReplaced();
    SendContext();
    Effects.PlaySound(snd_NewConference);
    return Entered::Listed;
}

// Unlike the forward move it never asks about re-reading: a conference of 8 read messages opens at
// message 8, which suits walking backwards. When nothing qualifies, Position is left at 1 and not
// restored.
ReadingOrder::Entered ReadingOrder::EnterPreviousConference() {
    BusyFlag busy(State.Busy);
    ScopedHourglass hourglass(Effects);
    State.Position = 1;
    const int chosen = ChoosePreviousCandidate();
    if (chosen < 0)
        return Entered::Stayed;
    State.ConfIndex = chosen;
    State.ReadAll = false;
    Rebuild();
    const qint32 count = qint32(State.List->Count());
    if (!App.Cfg.ScanNotify && count > 0)
        State.ReadAll = true;
    if (count == 0) {
        ShowSkipped();
        MakeEmpty();
        return Entered::Empty;
    }
    SendContext();
    Effects.PlaySound(snd_NewConference);
    State.Position = LeadingReadCount();
    App.Run.CurConf = State.ConfIndex;
    Effects.ConferenceEntered();
    if (State.Position > count) {
        State.Position = 1;
        State.ReadAll = true;
    }
    Effects.PostToFrame(pm_SelectConference, State.ConfIndex);
    Effects.ListReplaced();
    return Entered::Listed;
}
