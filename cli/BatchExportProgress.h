#pragma once
// The command line's side of the shared batch export (extract-all,
// thumbnails): a progress bar, each failure on standard error under the
// command's name, and existing files kept unless --force.

#include "cli/CliCommon.h"
#include "preview/batch/BatchExport.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <utility>

namespace vm::cli {

class BatchExportProgress : public BatchExportObserver {
public:
    BatchExportProgress(const char* label, std::string command, uint32_t count, bool force)
        : bar_(label, count)
        , command_(std::move(command))
        , force_(force)
    {
    }
    bool Progress(uint32_t done, uint64_t) override
    {
        bar_.Update(done);
        return true;
    }
    ExistingChoice OnFirstExisting(const std::string&) override
    {
        return force_ ? ExistingChoice::Replace : ExistingChoice::Skip;
    }
    void OnFailure(const std::string& message) override
    {
        bar_.Finish();
        std::cerr << "vellumark-cli " << command_ << ": " << message << "\n";
    }
    void Finish() { bar_.Finish(); }

private:
    ProgressBar bar_;
    std::string command_;
    bool force_;
};

} // namespace vm::cli
