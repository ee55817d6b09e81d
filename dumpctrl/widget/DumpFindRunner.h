#pragma once
// Runs a find in the dump's bytes on a worker thread, so that a long search
// leaves the window free, and gives it up on request. The result comes back
// on the thread that started it; a search that was given up reports nothing.

#include "dumpctrl/model/DumpFind.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace vm {

// Searches over this many bytes or more run on the worker; shorter ones take
// less time than a frame and run at once.
inline constexpr size_t kBackgroundFindBytes = size_t(4) << 20;

class DumpFindRunner : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<FindHit> hit)>;
    // For tests: `beforePiece` runs on the worker before each piece of the
    // data, `cancelling` on this thread once a search is told to stop and
    // before it is waited for.
    struct Hooks {
        std::function<void()> beforePiece;
        std::function<void()> cancelling;
    };

    explicit DumpFindRunner(QObject* parent = nullptr);
    ~DumpFindRunner() override;

    // Gives up a running search, then looks for `pattern` in `data` as
    // FindBytes does. `data` must stay valid until `done` has been called or
    // Cancel has returned; `done` is called on this object's thread.
    void Start(std::span<const uint8_t> data, std::vector<uint8_t> pattern, int64_t from, bool forward, Done done);
    // Gives up a running search, then looks for `pattern` in `data`: at once
    // (calling `done` before returning) for less data than
    // kBackgroundFindBytes, else on the worker as Start does.
    void Run(std::span<const uint8_t> data, std::span<const uint8_t> pattern, int64_t from, bool forward, Done done);
    // Gives up the running search and waits for its thread (one piece of the
    // data at most); its `done` is never called. False when none was running.
    bool Cancel();
    bool Running() const { return thread_.joinable(); }
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

private:
    void Finish(uint64_t generation, std::optional<FindHit> hit);

    std::thread thread_;
    std::atomic<bool> cancel_ {false};
    uint64_t generation_ = 0; // of the search whose result is awaited
    Done done_;
    Hooks hooks_;
};

} // namespace vm
