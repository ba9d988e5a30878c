#pragma once
// A packet opened by a real session, and a frame stand-in for the windows made on it.
#include "support/fake_frame_services.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <memory>

struct WindowEnv {
    SessionEnv Env;
    std::unique_ptr<FakeFrameServices> Frame;

    // Opens the packet the session is given next and puts a frame over it; false when the open failed.
    bool OpenWithFrame() {
        if (!Env.Session->OpenPacket())
            return false;
        Frame = std::make_unique<FakeFrameServices>(Env.App, &Env.Session->State());
        Frame->Window->show();
        return true;
    }
    // The same for fixture, packed as the packet file name.
    bool OpenPacket(PacketFixture &fixture, const QString &name) {
        Env.Ui.Packets << Env.MakePacket(fixture, name);
        return OpenWithFrame();
    }
};
