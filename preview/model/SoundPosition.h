#pragma once
// How the preview shows a playing sound: its position and duration after the
// window title.

#include <cstdint>
#include <string>

namespace vm {

enum class SoundState {
    Stopped,
    Loading,
    Playing,
    Finished,
    Failed,
};

// "1:05.3": minutes, seconds and tenths; negative values read as 0.
std::string SoundTimeText(int64_t milliseconds);

// What follows the title while a sound is in the player: " - playing 0:01.2
// / 0:04.0", " - stopped at 0:01.2 / 0:04.0", " - loading the sound", or
// " - the sound cannot be played: <reason>". Empty when stopped before it
// began.
std::string SoundTitleSuffix(SoundState state, int64_t positionMs, int64_t durationMs, const std::string& error);

} // namespace vm
