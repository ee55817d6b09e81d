#pragma once
// Reads and decodes the selected entry on a thread of its own when that is
// more than the interface thread should wait for (a large content, or an
// image whose pixels take much memory), so that the window keeps answering.
// One entry at a time, and only the newest selection counts: a newer request
// stops the one in progress and replaces one not yet started, and the result
// of a request that was superseded or cancelled is dropped unseen. While a
// content is read, its start is handed on as it grows.

#include "archive/GrowingContent.h"
#include "common/ByteBuffer.h"
#include "platform/TextureBitmap.h"

#include <QElapsedTimer>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QTimer;

namespace vm {

class DatArchive;

class SelectionLoader : public QObject {
    Q_OBJECT
public:
    struct Request {
        uint32_t index = 0; // the entry
        // Its content when the interface thread has read it already (only
        // its image is then decoded here); otherwise it is read here.
        std::optional<ByteBuffer> content;
    };
    struct Result {
        uint32_t index = 0;
        std::optional<ByteBuffer> content; // none: no content could be read
        DecodedTexture texture;            // empty unless the entry is an image that could be decoded
    };
    // Both are called on the interface thread, only for the newest request.
    using ResultHandler = std::function<void(Result result)>;
    // The content being read, of which a start more is ready.
    using GrowthHandler = std::function<void(uint32_t index, const std::shared_ptr<GrowingContent>& content)>;

    SelectionLoader(ResultHandler onResult, GrowthHandler onGrowth, QObject* parent = nullptr);
    // Stop().
    ~SelectionLoader() override;

    // Reads (or only decodes) an entry of `archive`, which must stay open
    // until the result has come or CancelAndWait() has returned. Supersedes
    // any request before it.
    void Load(DatArchive& archive, Request request);
    // Drops the request in progress or waiting, and any result not yet
    // delivered: nothing more is delivered until the next Load. The thread
    // stops its work as soon as it can.
    void Cancel();
    // Cancel(), then waits until the thread has let go of the archive.
    void CancelAndWait();
    // Whether a result is still to come.
    bool Busy() const { return awaited_; }
    // Ends the thread; no request is taken afterwards.
    void Stop();

private:
    struct Job {
        uint64_t generation = 0;
        DatArchive* archive = nullptr;
        Request request;
        std::shared_ptr<GrowingContent> growing;
    };
    // What the thread leaves for the interface thread: a result, and the
    // content being read (shared with the preview while it grows).
    struct Delivery {
        uint64_t generation = 0;
        uint32_t index = 0;
        std::shared_ptr<GrowingContent> growing; // set when the content was read here
        std::optional<ByteBuffer> content;       // the request's own content
        bool hasContent = false;
        DecodedTexture texture;
    };

    void Work();
    void Run(Job& job);
    // Interface thread: hands the newest delivery or growth to its handler.
    void Deliver();
    void DeliverGrowth();
    void Wake(void (SelectionLoader::*handler)());

    ResultHandler onResult_;
    GrowthHandler onGrowth_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Job> pending_;
    std::optional<Delivery> delivered_;
    // The job the thread is working on (its content is stopped through it).
    std::shared_ptr<GrowingContent> running_;
    bool working_ = false;
    bool quit_ = false;
    // The newest request; deliveries of older ones are dropped. Written under
    // the lock by the interface thread.
    uint64_t generation_ = 0;
    // A growth notice is on its way to the interface thread.
    std::atomic<bool> growthPosted_ {false};
    std::shared_ptr<GrowingContent> growingNow_;
    uint32_t growingIndex_ = 0;
    uint64_t growingGeneration_ = 0;

    // Growth is handed on at most once per frame.
    static constexpr int kFrameMs = 16;
    QElapsedTimer sinceGrowth_;
    QTimer* nextGrowth_ = nullptr;

    bool awaited_ = false; // interface thread only
    std::thread thread_;
};

} // namespace vm
