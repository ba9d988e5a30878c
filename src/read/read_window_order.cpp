// The reader's side of the reading order: the effects it asks for, and the commands that move.
#include "app/settings.h"
#include "config/sounds.h"
#include "packet/conf_table.h"
#include "platform/code_page.h"
#include "read/color_read_wnd.h"
#include "read/read_window.h"
#include "read/reading_order.h"
#include "res/command_ids.h"

#include <QApplication>
#include <QPointer>

// Lets ReadingOrder act on the window through the ReadingEffects interface. The order changes the
// shared ReadingState while the window keeps its own copies, so callbacks that use those copies
// pull the state first.
class TReadWindow::OrderEffects : public ReadingEffects {
public:
    explicit OrderEffects(TReadWindow &window) : Window(window) {}

    void PlaySound(int event) override { PlayEventSound(Window.App(), event, Window.Packet.OpeningReader); }
    void SendToFrame(int message, qintptr wParam) override { Window.Frame.SendToFrame(message, wParam); }
    void PostToFrame(int message, qintptr wParam) override { Window.Frame.PostToFrame(message, wParam); }
    void OpenQuickList() override {
        QPointer<TReadWindow> window(&Window);
        // Queued, so the list opens only after the current move has returned. By then the window
        // may be gone or empty, hence the guarded pointer and the second test.
        QMetaObject::invokeMethod(
            &Window,
            [window] {
                if (window && !window->IsEmpty())
                    window->HandleCommand(cm_MessageIndex);
            },
            Qt::QueuedConnection);
    }
    // The display that follows a conference change hands the new list to a linked quick list.
    void ListReplaced() override { Window.PullReadingState(); }
    void ConferenceEntered() override {
        // Pulled first, because the title lookup below uses the window's Conf. If the conference
        // is not in the table, the title stays as it was.
        Window.PullReadingState();
        if (const ConfEntry *entry = Window.Packet.Table.Find(Window.Conf))
            Window.setWindowTitle(OemToUnicode(entry->Name, false));
    }
    void ShowColourView() override { Window.ShowColour(); }
    void Display() override {
        Window.PullReadingState();
        Window.Display();
    }
    void BecameEmpty() override {
        Window.PullReadingState();
        Window.CloseLater();
    }
    bool PageDown() override {
        const bool moved = Window.Colour->PageDown();
        // The plain view follows only when the colour view really moved and the plain one is on
        // show.
        if (moved && Window.PlainShown())
            Window.SyncPlainToColour();
        return moved;
    }
    void ShowHourglass() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void RestoreCursor() override { QApplication::restoreOverrideCursor(); }

private:
    TReadWindow &Window;
};

void TReadWindow::CreateReadingOrder() {
    Reading = std::make_unique<ReadingState>();
    Effects = std::make_unique<OrderEffects>(*this);
    // Last of the three, because the order is handed the effects and the state and needs both to
    // exist.
    Order = std::make_unique<ReadingOrder>(App(), Packet, Frame.Marks(), *Effects, *Reading);
}

void TReadWindow::PushReadingState() {
    Reading->ConfIndex = Conf;
    Reading->Position = Pos;
    // Before the window has a list, the one already in the state is kept instead of being replaced
    // by null.
    if (Messages)
        Reading->List = Messages;
    Reading->IsReplyConf = Replies;
    Reading->Empty = Empty;
}

// Counterpart of PushReadingState. Whatever moves the order has to be followed by this, or the
// window goes on with its old position and list.
void TReadWindow::PullReadingState() {
    Conf = Reading->ConfIndex;
    Pos = Reading->Position;
    Messages = Reading->List;
    Replies = Reading->IsReplyConf;
    Empty = Reading->Empty;
}

void TReadWindow::OpenInReadingOrder(qint32 requested) {
    Reading->List = std::make_shared<MessageList>(App().Cfg.SortOrder);
    // A start block wins over the requested message; a negative StartBlock means that none was
    // given.
    if (StartBlock >= 0)
        Order->OpenAtBlock(Conf, StartBlock);
    else
        Order->Open(Conf, requested);
    PullReadingState();
}

// Pushes the window's state, lets the order make the move and pulls the result back. True is
// returned for a move ignored while Busy as well, so nobody else handles it.
bool TReadWindow::HandleReadingOrderCommand(int id) {
    static const QList<int> kMoves = {
        cm_NextMessage,        cm_PreviousMessage,  cm_NextConference, cm_NextConferenceKeepView,
        cm_PreviousConference, cm_SkipToNextThread, cm_PageOrNext};
    if (!kMoves.contains(id))
        return false;
    // A box of a conference change turns the event loop: a move that comes meanwhile must not
    // overwrite the state the change is making.
    if (Reading->Busy)
        return true;
    PushReadingState();
    switch (id) {
    case cm_NextMessage:
        Order->NextMessage();
        break;
    case cm_PreviousMessage:
        Order->PreviousMessage();
        break;
    case cm_NextConference:
        Order->NextConference(false);
        break;
    case cm_NextConferenceKeepView:
        Order->NextConference(true);
        break;
    case cm_PreviousConference:
        Order->PreviousConference();
        break;
    case cm_SkipToNextThread:
        Order->SkipToNextThread();
        break;
    // Only cm_PageOrNext gets here now; an id added to kMoves without a case of its own would page
    // as well.
    default:
        Order->PageOrNext();
        break;
    }
    PullReadingState();
    return true;
}
