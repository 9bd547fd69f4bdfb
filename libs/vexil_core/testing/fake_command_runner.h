// A command runner for tests: records every call (program and arguments) and answers it through
// a function the test sets (by default: exit status 0, no output).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vexil_core/process.h"

namespace vexil_core::testing {

class FakeCommandRunner : public process::CommandRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> args;
    friend bool operator==(const Call&, const Call&) = default;
  };
  using Answer = std::function<Result<process::CommandOutput, process::CommandError>(const Call&)>;

  // Every call answered with exit status 0 and `stdout_text`.
  static Answer answering(std::string stdout_text);
  // Every call answered as not available (as the system runner answers macOS tools).
  static Answer not_available();

  void set_answer(Answer answer);
  // The calls so far, in order.
  std::vector<Call> calls() const;
  void clear();

  Result<process::CommandOutput, process::CommandError> run(
      std::string_view program, const std::vector<std::string>& args) override;

 private:
  mutable std::mutex mu_;
  Answer answer_;
  std::vector<Call> calls_;
};

// "program arg1 arg2 ..." for readable test failures.
std::string to_string(const FakeCommandRunner::Call& call);

}  // namespace vexil_core::testing
