#pragma once
// The bytes of one sound as the device a media framework reads: a QBuffer
// with its own reference to the bytes, which outlives the decoder or player
// that opened it until the framework lets go of it. Qt's Media Foundation
// backend reads the device through an object of its own that goes only once
// Media Foundation releases it (later, through the event loop) and may read
// on Media Foundation's threads until then; that reader, like GStreamer's,
// is connected to the device's readyRead for as long as it exists.

#include <QBuffer>
#include <QByteArray>

namespace vm {

class SoundSource : public QBuffer {
    Q_OBJECT
public:
    // Opened for reading; it has no parent, since it may outlive its owner.
    explicit SoundSource(const QByteArray& bytes);

    // Instead of delete: it goes at once when nothing reads it any more,
    // else once its last reader is gone and control is back in the event
    // loop.
    void Release();
    // Whether a reader other than its owner is connected to it.
    bool InUse() const;

protected:
    // May come on another thread, with Qt's connection lock held, and before
    // the connection is removed: the check waits for the event loop.
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void GoIfUnused();

    bool released_ = false;
};

} // namespace vm
