// The pool of recognition workers ("vexil-ocr-<n>"): one thread fewer than the engines that read
// a page, made on first use and kept for the process; the calling thread works through the same
// queue beside them.
#include "vexil_capture/ocr_pool.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_capture/ocr_openmp.h"
#include "vexil_capture/ocr_parallel.h"
#include "vexil_core/thread.h"

namespace vexil_capture::ocr_pool {
namespace {

using ocr_engine::load_error;
using ocr_store::FailLoad;
using ocr_store::Lease;

// Workers that recognise regions with the fixed languages, each with an engine from the store for
// the length of one recognition. The calling thread works through the queue beside them, so the
// pool has one thread fewer than the engines that read a page. Made on first use and kept for
// the process; a worker without work holds no engine.
class WorkerPool {
 public:
  static WorkerPool& instance() {
    static WorkerPool pool(ocr_parallel::worker_count() - 1);
    return pool;
  }

  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) (void)thread.join();
  }

  // Runs every task on the workers and on the calling thread, which uses `own`, its engine of the
  // fixed languages; returns when all have finished.
  // `busy` receives, per engine that took part, the time it spent in tasks.
  void run_all(std::vector<Task> tasks, const FailLoad& fail_load, Lease& own,
               std::vector<double>& busy) {
    std::latch done(static_cast<std::ptrdiff_t>(tasks.size()));
    std::map<int, double> busy_by_worker;
    {
      std::lock_guard lock(mutex_);
      for (Task& task : tasks) {
        queue_.push_back({std::move(task), own.languages(), &fail_load, &done, &busy_by_worker});
      }
    }
    wake_.notify_all();
    work_through_queue(-1, &own);
    done.wait();
    std::lock_guard lock(mutex_);
    busy.clear();
    for (const auto& [worker, ms] : busy_by_worker) busy.push_back(ms);
  }

 private:
  struct Job {
    Task task;
    const char* languages;  // those of the calling thread's engine
    const FailLoad* fail_load;
    std::latch* done;
    std::map<int, double>* busy;  // guarded by mutex_
  };

  explicit WorkerPool(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      auto handle = vexil_core::spawn_named("vexil-ocr-" + std::to_string(i),
                                            [this, i] { work(static_cast<int>(i)); });
      if (!handle.ok()) break;  // fewer workers; the calling thread still does the work
      threads_.push_back(std::move(handle).value());
    }
  }

  // Takes jobs until the queue is empty, all with one engine: `own`, or one taken from the store
  // on the first job and given back at the end. A job counts as done only when the next one has
  // finished or the engine is back in the store, so a recognition that returns finds every engine
  // it used idle again.
  void work_through_queue(int worker, Lease* own) {
    std::optional<Lease> taken;
    std::latch* finished = nullptr;
    for (;;) {
      std::unique_lock lock(mutex_);
      if (queue_.empty()) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      // A recognition's jobs share its languages; an engine of others goes back for the next.
      if (own == nullptr || std::string_view(own->languages()) != job.languages) {
        taken.reset();
        own = &taken.emplace(job.languages, worker, FailLoad{});
      }
      const bool fail = *job.fail_load && (*job.fail_load)(worker, job.languages);
      const auto started = Clock::now();
      try {
        if (fail) {
          job.task(nullptr, load_error(job.languages));
        } else {
          job.task(own->get(), own->error());
        }
      } catch (...) {
        // A task reports its own failures; nothing may escape into a worker.
      }
      {
        const double took = ms_since(started);
        std::lock_guard busy_lock(mutex_);
        (*job.busy)[worker] += took;
      }
      if (finished != nullptr) finished->count_down();
      finished = job.done;
    }
    taken.reset();
    if (finished != nullptr) finished->count_down();
  }

  void work(int index) {
    // Tesseract's OpenMP teams would multiply every worker's threads: one each.
    ocr_openmp::serial_for_good();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      lock.unlock();
      work_through_queue(index, nullptr);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<vexil_core::JoinHandle> threads_;
  bool stopping_ = false;
};

}  // namespace

void run_all(std::vector<Task> tasks, const FailLoad& fail_load, Lease& own,
             std::vector<double>& busy) {
  WorkerPool::instance().run_all(std::move(tasks), fail_load, own, busy);
}

}  // namespace vexil_capture::ocr_pool
