/*
 * Writes the files of a program home that a frame test starts from, and turns the Qt event loop,
 * either for a fixed number of rounds or until a condition holds.
 */
#include "support/frame_fixture.h"

#include "app/cfg_data.h"
#include "app/settings.h"
#include "support/test_files.h"

#include <QCoreApplication>

bool PrepareFrameHome(const QString &home, const QByteArray &version, bool exitFlag,
                      const QByteArray &extraIni) {
    const QByteArray ini = "[Ravlen]\r\nVersion=" + version + "\r\nFileOpenOnLoad=No\r\n" + extraIni;
    bool ok = WriteAll(home + "/RAVLEN.INI", ini) &&
              WriteAll(home + "/RAVLEN.CFG", CfgData::Defaults(kDefaultCaptionHeight).ToBytes());
    if (exitFlag)
        ok = ok && WriteAll(home + "/RvlExit.Rvl", "Exit Ok\r\n");
    return ok;
}

void ServeEventsUntil(const std::function<bool()> &done) {
    // A condition already met turns no events. Otherwise the call sleeps until an event arrives,
    // so done() is asked again only after one.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void DeliverPendingEvents() {
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
