/*
 * A read-only buffer over one sound's bytes that deletes itself once it is both released and
 * without a connected reader.
 */
#include "preview/SoundSource.h"

#include <QMetaMethod>

namespace vm {

SoundSource::SoundSource(const QByteArray& bytes)
{
    setData(bytes);
    open(QIODevice::ReadOnly);
}

bool SoundSource::InUse() const { return isSignalConnected(QMetaMethod::fromSignal(&QIODevice::readyRead)); }

void SoundSource::Release()
{
    released_ = true;
    if (!InUse())
        delete this;
}

void SoundSource::disconnectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&QIODevice::readyRead))
        QMetaObject::invokeMethod(this, &SoundSource::GoIfUnused, Qt::QueuedConnection);
}

void SoundSource::GoIfUnused()
{
    // Tested afresh when the queued call runs: the owner may not have released it, or another
    // reader may remain.
    if (released_ && !InUse())
        deleteLater();
}

} // namespace vm
