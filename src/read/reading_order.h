#pragma once
#include "read/message_list.h"
#include "read/skip_lists.h"

#include <QString>
#include <memory>

class AppState;
class ReadMarks;
struct PacketState;

// Where a reader stands: its conference, the list it walks and its place in it (from 1).
struct ReadingState {
    int ConfIndex = 0;
    qint32 Position = 1;
    std::shared_ptr<MessageList> List = std::make_shared<MessageList>();
    bool ReadAll = false;
    bool Busy = false; // a conference change is in progress
    bool Empty = false;
    bool IsReplyConf = false;
};

// What a reader does for the reading order: the window implements it, tests record it.
class ReadingEffects {
public:
    virtual ~ReadingEffects();
    virtual void PlaySound(int event) = 0;
    // Sends a private message to the frame, or posts it.
    virtual void SendToFrame(int message, qintptr wParam) = 0;
    virtual void PostToFrame(int message, qintptr wParam) = 0;
    // Opens the quick message list (501, posted to the reader).
    virtual void OpenQuickList() = 0;
    // A linked quick message list takes the new list of the new conference.
    virtual void ListReplaced() = 0;
    virtual void ConferenceEntered() = 0; // the caption follows the conference
    virtual void ShowColourView() = 0;
    virtual void Display() = 0;
    virtual void BecameEmpty() = 0;
    // One page down in the view shown; false when it already shows the end.
    virtual bool PageDown() = 0;
    // The hourglass, shown and taken back in pairs.
    virtual void ShowHourglass() = 0;
    virtual void RestoreCursor() = 0;
};

// The hourglass for as long as it lives.
class ScopedHourglass {
public:
    explicit ScopedHourglass(ReadingEffects &effects) : Effects(effects) { Effects.ShowHourglass(); }
    ~ScopedHourglass() { Effects.RestoreCursor(); }
    ScopedHourglass(const ScopedHourglass &) = delete;
    ScopedHourglass &operator=(const ScopedHourglass &) = delete;

private:
    ReadingEffects &Effects;
};

// Which messages a reader lists, where it starts and how it moves between messages and
// conferences. The reader window holds one and adapts it.
class ReadingOrder {
public:
    ReadingOrder(AppState &app, PacketState &packet, ReadMarks &marks, ReadingEffects &effects,
                 ReadingState &state);

    // Reads the three skip files again.
    void LoadSkipLists();
    const SkipLists &Lists() const { return Skip; }
    // The listing test of the reader's conference as it stands.
    SkipTest CurrentSkipTest() const;

    // Enters the conference at confIndex, builds its list and chooses where to start: requested
    // 0 or 1 lets the reading order choose, a larger one asks for that position.
    void Open(int confIndex, qint32 requested);
    void ChooseStart(qint32 requested);
    // Enters the conference and starts at the message whose header is at 0-based block; a message
    // the list does not hold (the skip lists hide it) is reported and the reader becomes empty.
    void OpenAtBlock(int confIndex, qint32 block);

    void NextMessage();
    void PreviousMessage();
    // keepView: the plain view stays when it is shown.
    void NextConference(bool keepView = false);
    void PreviousConference();
    void SkipToNextThread();
    void PageOrNext();

    // The number of leading messages of the list that carry a read mark, at least 1.
    qint32 LeadingReadCount() const;

private:
    enum class Entered { Listed, Empty, Stayed };

    int ChooseNextCandidate() const;
    int ChoosePreviousCandidate() const;
    bool Qualifies(int index) const;
    // Builds the list of State.ConfIndex; the counts of the build.
    BuiltMessageList Rebuild();
    bool AskReread();
    void ShowSkipped();
    void MakeEmpty();
    void SendContext();
    Entered EnterNextConference();
    Entered EnterPreviousConference();

    AppState &App;
    PacketState &Packet;
    ReadMarks &Marks;
    ReadingEffects &Effects;
    ReadingState &State;
    SkipLists Skip;
};
