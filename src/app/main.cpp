/*
 * Starts the program and wires its parts together. A second running copy ends early; otherwise the
 * prompter and the wave player are installed before the frame is built, because its constructor
 * already uses both. The frame then gets its window factories and is shown, and the event loop
 * runs until the program leaves.
 */
#include "app/main_frame.h"
#include "app/settings.h"
#include "platform/message_box_prompter.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/single_instance.h"
#include "platform/sound_effect_player.h"
#include "platform/wave_player.h"
#include "read/read_window.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "write/write_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

// --screenshot FILE: the picture is taken once the first paint and its packet are done,
// then the program leaves by its normal exit.
void ArrangeScreenshot(TMainFrame &frame, const QString &file) {
    QObject::connect(&frame, &TMainFrame::FirstPaintFinished, &frame, [&frame, file] {
        // The frame is the timer's context object, so the call is dropped if the frame goes within
        // the 300 ms.
        QTimer::singleShot(300, &frame, [&frame, file] {
            const bool saved = frame.grab().save(file, "PNG");
            std::fprintf(stderr, saved ? "ravlen: screenshot saved to %s\n" : "ravlen: cannot save %s\n",
                         qPrintable(file));
            frame.close();
        });
    });
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ravlen"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ravlen"));
    InitResources();
    InitToolbarResources();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    // Looked up in the raw arguments because the prompter must be chosen before the frame parses
    // them.
    const bool screenshot = args.contains(QStringLiteral("--screenshot"));

    SingleInstance instance(InitialProgramDir());
    if (!instance.Claim()) {
        std::fprintf(stderr, "ravlen: already running; the running copy was brought to the top\n");
        return 0;
    }

    TMessageBoxPrompter boxes;
    AutoAnswerPrompter automatic;
    SetPrompter(screenshot ? static_cast<Prompter *>(&automatic) : &boxes);

    SoundEffectPlayer sounds;
    SetWavePlayer(&sounds);

    AppState state;
    TMainFrame frame(state, args);
    // Set before the event loop starts, since the startup packet opens from a call queued in it.
    frame.CreateReader = CreateReadWindow;
    frame.CreateReaderAt = CreateReadWindowAt;
    frame.EnterMessage = [](FrameServices &f) { EnterNewMessage(f); };
    boxes.SetParent(&frame);
    QObject::connect(&instance, &SingleInstance::Activated, &frame, [&frame] {
        frame.showNormal();
        frame.raise();
        frame.activateWindow();
    });
    if (screenshot)
        ArrangeScreenshot(frame, frame.Arguments().ScreenshotFile);
    frame.show();
    const int rc = app.exec();
    // Both objects are locals of this function, so the installed pointers are cleared before they
    // go.
    SetPrompter(nullptr);
    SetWavePlayer(nullptr);
    return rc;
}
