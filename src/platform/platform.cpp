// The one factory that picks the platform backends for a run.
#include "platform/platform.h"

#include "platform/headless/headless_address_opener.h"
#include "platform/headless/headless_audio_device.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_message_box.h"
#include "platform/headless/headless_window.h"
#include "platform/posix/posix_address_opener.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_instance_guard.h"
#include "platform/posix/posix_system_paths.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_window.h"

namespace korvane {

// Builds a full SPlatform for `kind`: every backend member is filled on both paths, so callers can
// use each one without a null check. The instance guard and the system paths are the POSIX ones
// whichever kind is asked for.
SPlatform CreatePlatform(EPlatformKind kind) {
    SPlatform platform;
    platform.kind = kind;
    platform.instanceGuard = std::make_unique<CPosixInstanceGuard>();
    platform.systemPaths = std::make_unique<CPosixSystemPaths>();
    // Headless replaces every backend that would need a display, a sound device, a real clock or a
    // desktop handler. Any other value, Desktop included, takes the else branch with its SDL and
    // POSIX backends.
    if (kind == EPlatformKind::Headless) {
        platform.messageBox = std::make_unique<CHeadlessMessageBox>();
        platform.clock = std::make_unique<CHeadlessClock>();
        platform.window = std::make_unique<CHeadlessWindow>();
        platform.audio = std::make_unique<CHeadlessAudioDevice>();
        platform.addressOpener = std::make_unique<CHeadlessAddressOpener>();
    } else {
        platform.messageBox = std::make_unique<CSdlMessageBox>();
        platform.clock = std::make_unique<CPosixClock>();
        platform.window = std::make_unique<CSdlWindow>();
        platform.audio = std::make_unique<CSdlAudioDevice>();
        platform.addressOpener = std::make_unique<CPosixAddressOpener>();
    }
    // SPlatform holds only an enum and unique_ptrs, so it moves out of the function and the caller
    // owns every backend.
    return platform;
}

}  // namespace korvane
