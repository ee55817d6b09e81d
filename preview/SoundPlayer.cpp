/*
 * Takes a sound through two passes over the same private copy of its bytes: a full decode that
 * measures its length, then playback by the media player. Play starts the first pass, and
 * OnDecoded leads on to the second or ends as Finished when playback is off. Errors from the
 * decoder, the player or the timer meet in Fail. Listeners get a bare changed() signal and read
 * the state through the getters, so the fields are set before it is emitted.
 */
#include "preview/SoundPlayer.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace vm {

SoundPlayer::SoundPlayer(QObject* parent)
    : QObject(parent)
    , timeout_(new QTimer(this))
{
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] {
        if (state_ == SoundState::Loading)
            Fail(QStringLiteral("it could not be decoded in time"));
    });
}

SoundPlayer::~SoundPlayer()
{
    // At once: the buffers read this object's bytes.
    ReleasePlayer(true);
    ReleaseDecoder(true);
}

void SoundPlayer::ReleaseDecoder(bool now)
{
    if (decoder_) {
        // Disconnected before stop(), so that signals raised by stopping do not come back into
        // this object, whose handlers use decoder_.
        decoder_->disconnect(this);
        decoder_->stop();
    }
    if (now) {
        decoder_.reset();
        decodeSource_.reset();
        return;
    }
    // This may run inside one of the decoder's own signals: it goes once
    // control is back in the event loop, before its source.
    if (decoder_)
        decoder_.release()->deleteLater();
    if (decodeSource_)
        decodeSource_.release()->deleteLater();
}

void SoundPlayer::ReleasePlayer(bool now)
{
    if (player_) {
        player_->disconnect(this);
        player_->stop();
    }
    if (now) {
        // The player goes first because it uses both the output and the source.
        player_.reset();
        output_.reset();
        playSource_.reset();
        return;
    }
    if (player_)
        player_.release()->deleteLater();
    if (output_)
        output_.release()->deleteLater();
    if (playSource_)
        playSource_.release()->deleteLater();
}

void SoundPlayer::Play(const QByteArray& bytes)
{
    Stop();
    bytes_ = bytes;
    // Assigning a QByteArray shares its data. Detaching gives this object bytes of its own, even
    // if `bytes` merely wraps memory owned by someone else.
    bytes_.detach();
    error_.clear();
    position_ = 0;
    duration_ = 0;
    decodedUs_ = 0;
    if (bytes_.isEmpty()) {
        Fail(QStringLiteral("the entry holds no bytes"));
        return;
    }
    state_ = SoundState::Loading;
    emit changed();

    decodeSource_ = std::make_unique<QBuffer>(&bytes_);
    decodeSource_->open(QIODevice::ReadOnly);
    decoder_ = std::make_unique<QAudioDecoder>();
    connect(decoder_.get(), &QAudioDecoder::bufferReady, this, [this] {
        // The samples are dropped and only their length is added up. Reading is still needed, as
        // it takes the buffer from the decoder.
        const QAudioBuffer buffer = decoder_->read();
        decodedUs_ += buffer.duration();
    });
    connect(decoder_.get(), &QAudioDecoder::finished, this, [this] { OnDecoded(); });
    connect(decoder_.get(), qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, [this](QAudioDecoder::Error) {
        const QString reason = decoder_->errorString();
        Fail(reason.isEmpty() ? QStringLiteral("the system cannot decode it") : reason);
    });
    decoder_->setSourceDevice(decodeSource_.get());
    timeout_->start(decodeTimeoutMs_);
    decoder_->start();
}

void SoundPlayer::OnDecoded()
{
    timeout_->stop();
    // QAudioBuffer counts in microseconds: 2500400 become 2500 ms. Less than one whole millisecond
    // gives 0 and is treated as not decodable.
    const int64_t decodedMs = decodedUs_ / 1000;
    ReleaseDecoder();
    if (decodedMs <= 0) {
        Fail(QStringLiteral("the system cannot decode it"));
        return;
    }
    duration_ = decodedMs;
    if (!playbackEnabled_) {
        position_ = duration_;
        state_ = SoundState::Finished;
        emit changed();
        return;
    }
    StartPlayback();
}

void SoundPlayer::StartPlayback()
{
    state_ = SoundState::Playing;
    // A fresh buffer starts at the first byte; the decoder's own has been read already.
    playSource_ = std::make_unique<QBuffer>(&bytes_);
    playSource_->open(QIODevice::ReadOnly);
    output_ = std::make_unique<QAudioOutput>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    connect(player_.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        position_ = position;
        emit changed();
    });
    connect(player_.get(), &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        // A report of 0 keeps the length measured by decoding.
        if (duration > 0)
            duration_ = duration;
        emit changed();
    });
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) {
            position_ = duration_;
            state_ = SoundState::Finished;
            emit changed();
        } else if (status == QMediaPlayer::InvalidMedia) {
            // Fail disconnects the player, so an errorOccurred that follows does not replace this
            // message.
            Fail(QStringLiteral("the system cannot decode it"));
        }
    });
    connect(player_.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        Fail(text.isEmpty() ? QStringLiteral("it cannot be played on this system") : text);
    });
    // The name only tells the media framework what kind of data to expect.
    player_->setSourceDevice(playSource_.get(), QUrl(QStringLiteral("sound.mp3")));
    player_->play();
    emit changed();
}

void SoundPlayer::Stop()
{
    timeout_->stop();
    ReleaseDecoder();
    ReleasePlayer();
    // A sound that has finished or failed keeps that state, so a late Stop does not hide the
    // result or the error.
    if (state_ == SoundState::Loading || state_ == SoundState::Playing) {
        state_ = SoundState::Stopped;
        emit changed();
    }
}

void SoundPlayer::Reset()
{
    // Worked out before the fields are cleared. A sound stopped at 1200 ms still counts as a
    // change, because the position goes back to 0.
    const bool changedState = state_ != SoundState::Stopped || position_ != 0;
    timeout_->stop();
    ReleaseDecoder();
    ReleasePlayer();
    state_ = SoundState::Stopped;
    position_ = 0;
    duration_ = 0;
    error_.clear();
    bytes_.clear();
    if (changedState)
        emit changed();
}

void SoundPlayer::Fail(const QString& message)
{
    timeout_->stop();
    // Copied before the player is released, since the text may come from one of its signals.
    error_ = message;
    state_ = SoundState::Failed;
    ReleaseDecoder();
    ReleasePlayer();
    emit changed();
}

} // namespace vm
