#include "vexil_ui/shell/stall_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace vexil_ui::shell {

namespace {

constexpr std::chrono::milliseconds kPeriod{10};
constexpr std::chrono::milliseconds kReported{20};

// The CPU time the calling thread has used.
std::chrono::microseconds thread_cpu() {
  timespec ts{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return {};
  return std::chrono::seconds(ts.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::nanoseconds(ts.tv_nsec));
}

}  // namespace

std::chrono::milliseconds StallMeter::tick(Clock::time_point now) {
  using std::chrono::milliseconds;
  milliseconds late{0};
  if (started_) {
    const auto gap = std::chrono::duration_cast<milliseconds>(now - last_);
    if (gap > period_) late = gap - period_;
  }
  started_ = true;
  last_ = now;
  if (late > longest_) longest_ = late;
  return late;
}

void start_stall_watch(QObject* owner) {
  const char* path = std::getenv("VEXIL_MAIN_STALL_LOG");
  if (path == nullptr || *path == '\0') return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  auto* timer = new QTimer(owner);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(kPeriod);
  auto meter = std::make_shared<StallMeter>(kPeriod);
  auto closer = std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
  auto cpu_before = std::make_shared<std::chrono::microseconds>(thread_cpu());
  QObject::connect(timer, &QTimer::timeout, owner, [meter, closer, fd, cpu_before] {
    const auto late = meter->tick(StallMeter::Clock::now());
    const auto cpu_now = thread_cpu();
    const auto cpu = std::chrono::duration_cast<std::chrono::milliseconds>(cpu_now - *cpu_before);
    *cpu_before = cpu_now;
    if (late < kReported) return;
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    char line[80];
    const int n =
        std::snprintf(line, sizeof line, "%.3f %lld %lld\n", now,
                      static_cast<long long>(late.count()), static_cast<long long>(cpu.count()));
    if (n > 0) (void)!::write(fd, line, static_cast<size_t>(n));
  });
  timer->start();
}

}  // namespace vexil_ui::shell
