// The store of Tesseract engines: idle engines by language set, the timer thread that releases
// those unused for IDLE_RELEASE and trims the allocator, and the leases that take engines out.
#include "vexil_capture/ocr_store.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil_capture/ocr_openmp.h"
#include "vexil_core/thread.h"

namespace vexil_capture::ocr_store {
namespace {

using ocr_engine::load_error;
using ocr_engine::TextEngine;

constexpr std::chrono::seconds TRIM_DELAY{1};

bool is_chinese_set(std::string_view languages) {
  return languages == ocr_engine::SIMPLIFIED_LANGUAGES ||
         languages == ocr_engine::TRADITIONAL_LANGUAGES;
}

// Every engine of the process, by language set: idle ones wait here between recognitions and are
// released after IDLE_RELEASE without use, by a timer thread of the store's own, so a feature used
// now and then does not keep hundreds of megabytes. An engine is used by one thread at a time; it
// may move between threads from one use to the next.
class EngineStore {
 public:
  // Never destroyed: at exit, shut_down (below) releases the engines instead.
  static EngineStore& instance() {
    static EngineStore* const store = new EngineStore;
    return *store;
  }

  // An idle engine for `languages`, or a new one; null with the load error's text when it cannot
  // be had. `worker` is for the tests' fail_load.
  std::unique_ptr<TextEngine> take(const char* languages, int worker, const FailLoad& fail_load,
                                   std::string& error) {
    if (fail_load && fail_load(worker, languages)) {
      error = load_error(languages);
      return nullptr;
    }
    std::vector<std::unique_ptr<TextEngine>> other_script;
    {
      std::lock_guard lock(mutex_);
      for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->languages == languages) {
          std::unique_ptr<TextEngine> engine = std::move(it->engine);
          idle_.erase(it);
          return engine;
        }
      }
      ++held_[languages];
      // Engines of one Chinese script are loaded: the other script's idle ones go first but one
      // (the latest used), so the large engines of both are never kept together in numbers,
      // while a page of Chinese, read with both models, does not load one of them every time.
      if (is_chinese_set(languages)) {
        bool kept_one = false;
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
          if (!is_chinese_set(it->languages.c_str()) || it->languages == languages) continue;
          if (!std::exchange(kept_one, true)) continue;
          --held_[it->languages];
          other_script.push_back(std::move(it->engine));
        }
        std::erase_if(idle_, [](const Idle& i) { return !i.engine; });
      }
    }
    drop(std::move(other_script));
    auto engine = std::make_unique<TextEngine>(languages);
    if (!engine->loaded()) {
      error = engine->error();
      engine.reset();
      std::lock_guard lock(mutex_);
      --held_[languages];
      return nullptr;
    }
    // Tesseract's engines share dictionaries through a cache of static lifetime that exists only
    // from the first engine on; a function registered with atexit after it runs before its
    // destructor, so the engines are gone before the cache is.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { instance().shut_down(); }); });
    return engine;
  }

  // Takes back an engine that take gave, as last used now.
  void give_back(const char* languages, std::unique_ptr<TextEngine> engine) {
    if (!engine) return;
    {
      std::lock_guard lock(mutex_);
      // After shut_down, or an engine of the script read no more: it goes with this scope.
      const bool other_script =
          is_chinese_set(languages) &&
          std::string_view(languages) != ocr_engine::fixed_languages(ocr_engine::reading_script());
      const bool one_idle = std::any_of(idle_.begin(), idle_.end(),
                                        [&](const Idle& i) { return i.languages == languages; });
      // After shut_down, or an engine of the script not read first when one of it waits already.
      if (stopping_ || (other_script && one_idle)) {
        --held_[languages];
        return;
      }
      idle_.push_back({languages, std::move(engine), now_locked()});
      start_timer_locked();
    }
    wake_.notify_all();
  }

  // Asks the store's thread to hand the allocator's free pages back to the system once no
  // recognition has run for TRIM_DELAY: a page read right after another finds them in place, and
  // the trim never holds up a recognition's allocations.
  void trim_soon() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      trim_pending_ = true;
      trim_due_ = std::chrono::steady_clock::now() + TRIM_DELAY;
      start_timer_locked();
    }
    wake_.notify_all();
  }

  unsigned held(const char* languages) {
    std::lock_guard lock(mutex_);
    const auto it = held_.find(languages);
    return it == held_.end() ? 0 : it->second;
  }

  void set_clock(ocr_parallel::IdleClock clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
    for (Idle& idle : idle_) idle.last_used = now_locked();
  }

  // Stops the timer and releases the idle engines.
  void shut_down() {
    std::vector<Idle> idle;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      idle.swap(idle_);
      for (const Idle& i : idle) --held_[i.languages];
    }
    wake_.notify_all();
    (void)timer_.join();
  }

  void release_idle() {
    std::vector<std::unique_ptr<TextEngine>> expired;
    {
      std::lock_guard lock(mutex_);
      expired = take_expired_locked();
    }
    drop(std::move(expired));
  }

 private:
  struct Idle {
    std::string languages;
    std::unique_ptr<TextEngine> engine;
    std::chrono::steady_clock::time_point last_used;
  };

  EngineStore() = default;

  std::chrono::steady_clock::time_point now_locked() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
  }

  std::vector<std::unique_ptr<TextEngine>> take_expired_locked() {
    std::vector<std::unique_ptr<TextEngine>> expired;
    const auto now = now_locked();
    for (auto it = idle_.begin(); it != idle_.end();) {
      if (now - it->last_used >= ocr_parallel::IDLE_RELEASE) {
        --held_[it->languages];
        expired.push_back(std::move(it->engine));
        it = idle_.erase(it);
      } else {
        ++it;
      }
    }
    return expired;
  }

  // Engines are destroyed outside the lock (it takes a while); the allocator is then asked to
  // hand the freed pages back, which it otherwise keeps in its per-thread arenas.
  static void drop(std::vector<std::unique_ptr<TextEngine>> expired) {
    if (expired.empty()) return;
    expired.clear();
    malloc_trim(0);
  }

  void start_timer_locked() {
    if (timer_started_) return;
    auto handle = vexil_core::spawn_named("vexil-ocr-idle", [this] { time_idle_engines(); });
    if (!handle.ok()) return;  // engines then stay until the next recognition's release
    timer_ = std::move(handle).value();
    timer_started_ = true;
  }

  // Sleeps until the engine idle longest has been idle for IDLE_RELEASE, then releases what has.
  // The wait is by the steady clock; a test's clock is read again after it, so a moved clock is
  // seen within IDLE_RELEASE.
  void time_idle_engines() {
    using Duration = std::chrono::steady_clock::duration;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const auto steady_now = std::chrono::steady_clock::now();
      if (trim_pending_ && steady_now >= trim_due_ && !engine_out_locked()) {
        trim_pending_ = false;
        lock.unlock();
        malloc_trim(0);
        lock.lock();
        continue;
      }
      std::optional<Duration> wait;
      if (!idle_.empty()) {
        auto oldest = idle_.front().last_used;
        for (const Idle& idle : idle_) oldest = std::min(oldest, idle.last_used);
        const auto due = oldest + ocr_parallel::IDLE_RELEASE - now_locked();
        if (due <= Duration::zero()) {
          auto expired = take_expired_locked();
          lock.unlock();
          drop(std::move(expired));
          lock.lock();
          continue;
        }
        wait = std::min<Duration>(due, ocr_parallel::IDLE_RELEASE);
      }
      // A trim whose time has come while an engine is out waits for give_back's wake-up.
      if (trim_pending_ && steady_now < trim_due_) {
        wait = std::min<Duration>(wait.value_or(Duration::max()), trim_due_ - steady_now);
      }
      if (wait) {
        wake_.wait_for(lock, *wait);
      } else {
        wake_.wait(lock);
      }
    }
  }

  // True while a recognition has an engine of the store.
  bool engine_out_locked() const {
    unsigned held = 0;
    for (const auto& [languages, count] : held_) held += count;
    return held > idle_.size();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Idle> idle_;
  std::map<std::string, unsigned, std::less<>> held_;  // busy and idle
  ocr_parallel::IdleClock clock_;
  vexil_core::JoinHandle timer_;
  bool timer_started_ = false;
  bool trim_pending_ = false;
  std::chrono::steady_clock::time_point trim_due_;
  bool stopping_ = false;
};

}  // namespace

Lease::Lease(const char* languages, int worker, const FailLoad& fail_load)
    : languages_(languages),
      engine_(EngineStore::instance().take(languages, worker, fail_load, error_)) {}

Lease::~Lease() { EngineStore::instance().give_back(languages_, std::move(engine_)); }

void trim_soon() { EngineStore::instance().trim_soon(); }

unsigned held(const char* languages) { return EngineStore::instance().held(languages); }

void set_clock(ocr_parallel::IdleClock clock) {
  EngineStore::instance().set_clock(std::move(clock));
}

void release_idle() { EngineStore::instance().release_idle(); }

}  // namespace vexil_capture::ocr_store
