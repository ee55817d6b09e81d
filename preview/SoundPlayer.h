#pragma once
// Plays a sound entry's bytes (MP3 and whatever else the system's media
// framework decodes) through Qt Multimedia. The tags before and after the
// audio are cut off first. QAudioDecoder then decodes the sound: a sound the
// system cannot decode fails with a clear message, and playback starts as
// soon as the first audio comes out, so a long sound plays at once; decoding
// goes on beside it for the exact duration. Audio that does not come in time
// fails too, so nothing hangs.
//
// Each decoder and player reads a buffer that holds its own reference to the
// bytes (a SoundPipe): a pipeline still being torn down after its sound was
// replaced reads the bytes it was given, never the next sound's.

#include "preview/model/SoundPosition.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

namespace vm {

class SoundPipe;

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // Starts with `bytes` (its own copy unless the caller hands over the
    // only reference); any earlier sound stops.
    void Play(QByteArray bytes);
    // Stops; the position stays for the title ("stopped at").
    void Stop();
    // Stops and forgets the sound: the state of a player that never played.
    void Reset();

    SoundState state() const { return state_; }
    int64_t positionMs() const { return position_; }
    int64_t durationMs() const { return duration_; }
    QString error() const { return error_; }

    // Without playback (tests), the sound is decoded instead of played: it
    // is Playing while it decodes, the decoded time its position, and ends
    // as Finished with the decoded time as its duration.
    void SetPlaybackEnabled(bool enabled) { playbackEnabled_ = enabled; }
    // How long the first audio may take to come out before the sound fails.
    void SetDecodeTimeout(int milliseconds) { decodeTimeoutMs_ = milliseconds; }

    // Decoders and players released while they were busy that have not gone
    // yet (on Windows, where they go once idle), and a wait for them, for the
    // program's end: under Wine, Media Foundation brings down a process that
    // exits while one decodes.
    static int SettlingPipelines();
    static void WaitForSettlingPipelines(int timeoutMs);

signals:
    // The state, position or duration changed.
    void changed();

private:
    void OnDecodedAudio(int64_t microseconds);
    void OnDecoded();
    void Fail(const QString& message);
    void StartPlayback();
    // Disconnects and stops its decoder or player; the pipe goes at once
    // with `now`, otherwise once control is back in the event loop (the call
    // may come from one of their signals).
    void Release(SoundPipe*& pipe, bool now = false);

    // The sound without its tags, for the player once decoding began.
    QByteArray bytes_;
    SoundPipe* decoding_ = nullptr;
    SoundPipe* playing_ = nullptr;
    QTimer* timeout_ = nullptr;
    SoundState state_ = SoundState::Stopped;
    int64_t position_ = 0;
    int64_t duration_ = 0;
    int64_t decodedUs_ = 0;
    // Decoding is over and found the duration.
    bool durationDecoded_ = false;
    QString error_;
    bool playbackEnabled_ = true;
    int decodeTimeoutMs_ = 15000;
};

} // namespace vm
