/*
 * Formats times and wraps them in a phrase for each player state.
 */
#include "preview/model/SoundPosition.h"

#include <cstdio>

namespace vm {

std::string SoundTimeText(int64_t milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    // Cut off, not rounded: 65399 ms is 653 tenths, shown as 1:05.3. Minutes do not roll over into
    // hours, so an hour reads 60:00.0.
    const int64_t tenths = milliseconds / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
        static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
    return text;
}

std::string SoundTitleSuffix(SoundState state, int64_t positionMs, int64_t durationMs, const std::string& error)
{
    const std::string times = SoundTimeText(positionMs) + " / " + SoundTimeText(durationMs);
    switch (state) {
    case SoundState::Stopped:
        return positionMs > 0 ? " - stopped at " + times : std::string();
    case SoundState::Loading:
        return " - loading the sound";
    case SoundState::Playing:
        return " - playing " + times;
    case SoundState::Finished:
        // Shows just the duration; the position passed in is ignored.
        return " - played " + SoundTimeText(durationMs);
    case SoundState::Failed:
        return " - the sound cannot be played: " + error;
    }
    // Reached just for a value outside the enumerators.
    return {};
}

} // namespace vm
