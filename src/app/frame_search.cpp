// The frame's message search command.
#include "app/frame_packet_ui.h"
#include "app/main_frame.h"
#include "folders/search_dialog.h"

#include <QDialog>

void TMainFrame::CmSearchMessages() {
    if (!OpenPacket())
        return;
    // Position 1 lets the reader start at the first of the matches.
    TSearchDialog dialog(*this, [this](int confIndex, const QStringList &highlight) {
        PacketUiImpl->OpenReader(confIndex, 1, highlight);
    });
    if (dialog.Exec() == QDialog::Accepted)
        SetCommandContext(CommandContext::Reader);
}
