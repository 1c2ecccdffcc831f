/*
 * Builds the registered state by resolving both sidecar tools once, in order.
 */
#include "app_state.h"

#include "sidecar.h"

namespace montavo {

AppState make_app_state() {
    AppState state;
    state.ffmpeg_path = resolve_sidecar("ffmpeg");
    state.ffprobe_path = resolve_sidecar("ffprobe");
    return state;
}

}  // namespace montavo
