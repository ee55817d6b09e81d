#pragma once
// Plays a sound entry's bytes (MP3 and whatever else the system's media
// framework decodes) through Qt Multimedia. The bytes are first decoded in
// full with QAudioDecoder, which finds the duration and turns a sound the
// system cannot decode into a clear message; only then does playback start.
// A decode that does not finish in time fails too, so nothing hangs.

#include "preview/model/SoundPosition.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QAudioDecoder;
class QAudioOutput;
class QBuffer;
class QMediaPlayer;
class QTimer;

namespace vm {

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // Starts with a copy of `bytes`; any earlier sound stops.
    void Play(const QByteArray& bytes);
    // Stops; the position stays for the title ("stopped at").
    void Stop();
    // Stops and forgets the sound: the state of a player that never played.
    void Reset();

    SoundState state() const { return state_; }
    int64_t positionMs() const { return position_; }
    int64_t durationMs() const { return duration_; }
    QString error() const { return error_; }

    // Without playback (tests, machines without sound) a decoded sound ends
    // as Finished at once.
    void SetPlaybackEnabled(bool enabled) { playbackEnabled_ = enabled; }
    // How long decoding may take before it fails.
    void SetDecodeTimeout(int milliseconds) { decodeTimeoutMs_ = milliseconds; }

signals:
    // The state, position or duration changed.
    void changed();

private:
    void OnDecoded();
    void Fail(const QString& message);
    void StartPlayback();
    // Stops and releases them; unless `now`, once control is back in the
    // event loop (the call may come from one of their signals).
    void ReleaseDecoder(bool now = false);
    void ReleasePlayer(bool now = false);

    QByteArray bytes_;
    std::unique_ptr<QBuffer> decodeSource_;
    std::unique_ptr<QAudioDecoder> decoder_;
    std::unique_ptr<QBuffer> playSource_;
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    QTimer* timeout_ = nullptr;
    SoundState state_ = SoundState::Stopped;
    int64_t position_ = 0;
    int64_t duration_ = 0;
    int64_t decodedUs_ = 0;
    QString error_;
    bool playbackEnabled_ = true;
    int decodeTimeoutMs_ = 15000;
};

} // namespace vm
