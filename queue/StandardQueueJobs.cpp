#include "queue/StandardQueueJobs.h"

#include "common/FrontEnd.h"

namespace queue {
namespace {

// The answers of a queued item: the queue's choice for an existing audio file, given at once, and nothing
// else asked.
class FixedAnswers final : public common::FrontEnd {
 public:
  explicit FixedAnswers(bool replaceExisting) : replaceExisting_(replaceExisting) {}
  std::unique_ptr<common::PendingQuestion> confirmOverwrite(
      const std::string&, std::function<void(bool replace)> answer) override {
    answer(replaceExisting_);
    return nullptr;
  }
  bool confirmCreateFolder(const std::string&) override { return false; }
  void notice(const std::string&, const std::string&) override {}
  void failure(const std::string&, const std::string&) override {}

 private:
  bool replaceExisting_;
};

class ItemJob final : public QueueJob {
 public:
  ItemJob(const download::JobInput& input, download::JobParts parts, bool replaceExisting,
          download::JobListener& listener)
      : answers_(replaceExisting), job_(input, withAnswers(std::move(parts)), listener) {}

  void start() override { job_.start(); }
  void stop() override { job_.stop(); }

 private:
  download::JobParts withAnswers(download::JobParts parts) {
    parts.questions = &answers_;
    return parts;
  }

  // In this order: the job goes first, then the answers it asks.
  FixedAnswers answers_;
  download::Job job_;
};

}  // namespace

StandardQueueJobs::StandardQueueJobs(std::function<download::JobParts()> parts) : parts_(std::move(parts)) {}

std::unique_ptr<QueueJob> StandardQueueJobs::create(const download::JobInput& input, bool replaceExisting,
                                                    download::JobListener& listener) {
  return std::make_unique<ItemJob>(input, parts_(), replaceExisting, listener);
}

}  // namespace queue
