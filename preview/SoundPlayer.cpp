#include "preview/SoundPlayer.h"

#include "preview/SoundSource.h"
#include "preview/model/SoundTags.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <span>

namespace vm {

// A decoder or a player with the buffer it reads. The buffer keeps its own
// reference to the bytes, so they live as long as it does; the media objects
// go first, since their pipeline may read from the buffer until it is torn
// down, and the buffer itself stays until the media framework lets go of it.
class SoundPipe : public QObject {
public:
    SoundPipe(const QByteArray& bytes, QObject* parent)
        : QObject(parent)
        , source(new SoundSource(bytes))
    {
    }
    ~SoundPipe() override
    {
        delete decoder;
        // A media player destroyed with its media still loaded handles the
        // decoder's pads, removed as its pipeline goes, while it is half
        // destroyed itself (Qt 6.4 with GStreamer: a segfault, most often
        // when the sound had just begun to play). Without media first, it
        // has nothing to remove.
        if (player)
            player->setSource(QUrl());
        delete player;
        delete output;
        source->Release();
    }

    // The decoder, which counts as decoding from its start until it ends or
    // fails.
    QAudioDecoder* AddDecoder()
    {
        decoder = new QAudioDecoder(this);
        // Before the owner's connections, which may release the pipe.
        connect(decoder, &QAudioDecoder::finished, this, [this] { decoding = false; });
        connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, [this] { decoding = false; });
        return decoder;
    }

#ifdef Q_OS_WIN
    // Qt's Media Foundation backend is not torn down while it works on a
    // request: a decoder opening its source or decoding the next sample (as
    // it does after each buffer read), a player loading its media. Under
    // Wine that hung the interface thread in the teardown, or left a media
    // source running that brought the process down at its exit. Such a pipe
    // leaves its owner, silent and reading no more buffers, and goes at the
    // next signal of what was busy, when nothing is asked of it.
    bool Busy() const { return decoding || (player && player->mediaStatus() == QMediaPlayer::LoadingMedia); }
    void Settle()
    {
        setParent(nullptr);
        ++settling;
        connect(this, &QObject::destroyed, [] { --settling; });
        if (decoding) {
            connect(decoder, &QAudioDecoder::bufferReady, this, &QObject::deleteLater);
            connect(decoder, &QAudioDecoder::finished, this, &QObject::deleteLater);
            connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, &QObject::deleteLater);
        } else {
            output->setMuted(true);
            connect(player, &QMediaPlayer::mediaStatusChanged, this, &QObject::deleteLater);
            connect(player, &QMediaPlayer::errorOccurred, this, &QObject::deleteLater);
        }
    }
    static inline int settling = 0;
#endif

    SoundSource* source;
    QAudioDecoder* decoder = nullptr;
    bool decoding = false;
    QMediaPlayer* player = nullptr;
    QAudioOutput* output = nullptr;
};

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

int SoundPlayer::SettlingPipelines()
{
#ifdef Q_OS_WIN
    return SoundPipe::settling;
#else
    return 0;
#endif
}

void SoundPlayer::WaitForSettlingPipelines(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (SettlingPipelines() > 0 && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Pipes released before and still waiting for the event loop are children
// and go with this object.
SoundPlayer::~SoundPlayer()
{
    Release(playing_, true);
    Release(decoding_, true);
}

void SoundPlayer::Release(SoundPipe*& pipe, bool now)
{
    if (pipe == nullptr)
        return;
    if (pipe->decoder)
        pipe->decoder->disconnect(this);
    if (pipe->player)
        pipe->player->disconnect(this);
#ifdef Q_OS_WIN
    if (pipe->Busy()) {
        pipe->Settle();
        pipe = nullptr;
        return;
    }
#endif
    if (pipe->decoder)
        pipe->decoder->stop();
    if (pipe->player)
        pipe->player->stop();
    if (now)
        delete pipe;
    else
        pipe->deleteLater();
    pipe = nullptr;
}

void SoundPlayer::Play(QByteArray bytes)
{
    Stop();
    error_.clear();
    position_ = 0;
    duration_ = 0;
    decodedUs_ = 0;
    durationDecoded_ = false;
    if (bytes.isEmpty()) {
        bytes_.clear();
        Fail(QStringLiteral("the entry holds no bytes"));
        return;
    }
    bytes.detach();
    // Only the audio between the tags goes to the media framework.
    const std::span all(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    const size_t leading = LeadingTagsSize(all);
    const size_t trailing = TrailingTagsSize(all.subspan(leading));
    bytes.truncate(qsizetype(all.size() - trailing));
    bytes.remove(0, qsizetype(leading));
    bytes_ = std::move(bytes);
    if (bytes_.isEmpty()) {
        // Tags and nothing else.
        Fail(QStringLiteral("the system cannot decode it"));
        return;
    }
    state_ = SoundState::Loading;
    emit changed();

    decoding_ = new SoundPipe(bytes_, this);
    QAudioDecoder* decoder = decoding_->AddDecoder();
    connect(decoder, &QAudioDecoder::bufferReady, this,
        [this, decoder] { OnDecodedAudio(decoder->read().duration()); });
    connect(decoder, &QAudioDecoder::finished, this, [this] { OnDecoded(); });
    connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
        [this, decoder](QAudioDecoder::Error) {
            const QString reason = decoder->errorString();
            Fail(reason.isEmpty() ? QStringLiteral("the system cannot decode it") : reason);
        });
    decoder->setSourceDevice(decoding_->source);
    timeout_->start(decodeTimeoutMs_);
    decoding_->decoding = true;
    decoder->start();
}

void SoundPlayer::OnDecodedAudio(int64_t microseconds)
{
    decodedUs_ += microseconds;
    if (decodedUs_ <= 0)
        return;
    if (state_ == SoundState::Loading) {
        // The system decodes it: it plays from here on, while decoding goes
        // on to find the exact duration.
        timeout_->stop();
        if (playbackEnabled_) {
            StartPlayback();
            return;
        }
        state_ = SoundState::Playing;
        emit changed();
    }
    // Without playback the decoded time stands for the position; the title
    // shows tenths of a second, so only a new tenth is news.
    const int64_t position = decodedUs_ / 1000;
    if (!playbackEnabled_ && state_ == SoundState::Playing && position / 100 != position_ / 100) {
        position_ = position;
        emit changed();
    }
}

void SoundPlayer::OnDecoded()
{
    timeout_->stop();
    Release(decoding_);
    if (decodedUs_ <= 0) {
        Fail(QStringLiteral("the system cannot decode it"));
        return;
    }
    duration_ = decodedUs_ / 1000;
    durationDecoded_ = true;
    if (state_ == SoundState::Playing && playbackEnabled_) {
        emit changed();
        return;
    }
    position_ = duration_;
    state_ = SoundState::Finished;
    emit changed();
}

void SoundPlayer::StartPlayback()
{
    state_ = SoundState::Playing;
    playing_ = new SoundPipe(bytes_, this);
    QAudioOutput* output = new QAudioOutput(playing_);
    QMediaPlayer* player = new QMediaPlayer(playing_);
    playing_->output = output;
    playing_->player = player;
    player->setAudioOutput(output);
    connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        position_ = position;
        emit changed();
    });
    // The player's estimate of the duration serves until decoding is over.
    connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (duration > 0 && !durationDecoded_)
            duration_ = duration;
        emit changed();
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) {
            timeout_->stop();
            Release(decoding_);
            position_ = duration_;
            state_ = SoundState::Finished;
            emit changed();
        } else if (status == QMediaPlayer::InvalidMedia) {
            Fail(QStringLiteral("the system cannot decode it"));
        }
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        Fail(text.isEmpty() ? QStringLiteral("it cannot be played on this system") : text);
    });
    // The name only tells the media framework what kind of data to expect.
    player->setSourceDevice(playing_->source, QUrl(QStringLiteral("sound.mp3")));
    player->play();
    emit changed();
}

void SoundPlayer::Stop()
{
    timeout_->stop();
    Release(decoding_);
    Release(playing_);
    if (state_ == SoundState::Loading || state_ == SoundState::Playing) {
        state_ = SoundState::Stopped;
        emit changed();
    }
}

void SoundPlayer::Reset()
{
    const bool changedState = state_ != SoundState::Stopped || position_ != 0;
    timeout_->stop();
    Release(decoding_);
    Release(playing_);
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
    error_ = message;
    state_ = SoundState::Failed;
    Release(decoding_);
    Release(playing_);
    emit changed();
}

} // namespace vm
