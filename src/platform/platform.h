// The platform layer: one set of backends per run, chosen by one factory.
#pragma once

#include <memory>

#include "platform/address_opener.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/instance_guard.h"
#include "platform/message_box.h"
#include "platform/system_paths.h"
#include "platform/window.h"

namespace korvane {

enum class EPlatformKind {
    Desktop,   // SDL2 window system and audio device, POSIX services
    Headless,  // no window, no audio device, simulated clock
};

struct SPlatform {
    EPlatformKind kind = EPlatformKind::Headless;
    std::unique_ptr<IMessageBox> messageBox;
    std::unique_ptr<IInstanceGuard> instanceGuard;
    std::unique_ptr<ISystemPaths> systemPaths;
    std::unique_ptr<IClock> clock;
    std::unique_ptr<IPlatformWindow> window;
    std::unique_ptr<IAudioDevice> audio;
    std::unique_ptr<IAddressOpener> addressOpener;
};

SPlatform CreatePlatform(EPlatformKind kind);

}  // namespace korvane
